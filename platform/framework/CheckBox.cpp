/*
 * Setters notify the view on a new value; a usable click toggles Value inside an event scope, then
 * raises Action.
 */
#include "platform/framework/CheckBox.h"

#include "platform/framework/Application.h"

void CheckBox::setCaption(const std::string& v) { setProperty(caption_, v); }
void CheckBox::setValue(bool v) { setProperty(value_, v); }

void CheckBox::click() {
    if (!usable()) return;
    Application::EventScope scope;
    setValue(!value_);
    if (onAction) onAction();
}
