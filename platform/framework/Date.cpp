/*
 * Reads the platform clock's wall-clock seconds once, at construction, so a current application
 * must be attached first.
 */
#include "platform/framework/Date.h"

#include "platform/framework/Application.h"

Date::Date() : totalSeconds_(Application::current().platform().clock.TotalSeconds()) {}
