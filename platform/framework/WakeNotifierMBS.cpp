/*
 * Registers each notifier with the current application for its whole life. The destructor also
 * works when no application is left.
 */
#include "platform/framework/WakeNotifierMBS.h"

#include "platform/framework/Application.h"

WakeNotifierMBS::WakeNotifierMBS() { Application::current().addWakeNotifier(this); }

WakeNotifierMBS::~WakeNotifierMBS() {
    if (Application::hasCurrent()) Application::current().removeWakeNotifier(this);
}

bool WakeNotifierMBS::Valid() const { return Application::current().platform().wake.valid(); }
