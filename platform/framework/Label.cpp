/*
 * Setters notify the window's view only on a new value. The pointer entry points act only while
 * usable and run their handler inside an event scope, so windows it closes go when the scope ends.
 */
#include "platform/framework/Label.h"

#include "platform/framework/Application.h"

void Label::setText(const std::string& v) { setProperty(text_, v); }
void Label::setUnderline(bool v) { setProperty(underline_, v); }
void Label::setBold(bool v) { setProperty(bold_, v); }
void Label::setTextColor(unsigned rgb) { setProperty(textColor_, rgb); }
void Label::setTextAlign(Align v) { setProperty(align_, v); }

void Label::mouseEnter() {
    if (!usable()) return;
    Application::EventScope scope;
    if (onMouseEnter) onMouseEnter();
}

void Label::mouseExit() {
    if (!usable()) return;
    Application::EventScope scope;
    if (onMouseExit) onMouseExit();
}
