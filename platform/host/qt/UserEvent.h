#pragma once

#include <utility>

#include "platform/framework/Application.h"

// Runs a user's action (a click, a key, a menu choice) as one framework event:
// windows it closes are destroyed when the outermost event ends.
template <class F>
void userEvent(F&& action) {
    Application::EventScope scope;
    std::forward<F>(action)();
}
