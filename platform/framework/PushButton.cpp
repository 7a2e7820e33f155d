/*
 * Caption, Default and Cancel change through setProperty; click raises Action inside an event
 * scope, and only while the button is usable.
 */
#include "platform/framework/PushButton.h"

#include "platform/framework/Application.h"

void PushButton::setCaption(const std::string& v) { setProperty(caption_, v); }
void PushButton::setDefault(bool v) { setProperty(default_, v); }
void PushButton::setCancel(bool v) { setProperty(cancel_, v); }

void PushButton::click() {
    if (!usable()) return;
    Application::EventScope scope;
    if (onAction) onAction();
}
