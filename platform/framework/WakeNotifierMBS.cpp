#include "platform/framework/WakeNotifierMBS.h"

#include "platform/framework/Application.h"

WakeNotifierMBS::WakeNotifierMBS() {
    Application::current().platform().wake.onWake([this] {
        if (!callEvents_) return;
        Application::EventScope scope;
        Event_WakeUp();
    });
}

WakeNotifierMBS::~WakeNotifierMBS() {
    if (Application::hasCurrent()) Application::current().platform().wake.onWake({});
}

bool WakeNotifierMBS::Valid() const { return Application::current().platform().wake.valid(); }
