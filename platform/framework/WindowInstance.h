#pragma once

#include "platform/framework/Application.h"

// The one instance of a window class: the open window registered under the
// class's full name (shown or hidden), or a new one, built, when none is open.
template <class W>
W* windowInstance() {
    Application& app = Application::current();
    if (Window* open = app.findWindow(W::kClassFullName)) return static_cast<W*>(open);
    return static_cast<W*>(app.openWindow(std::make_unique<W>()));
}
