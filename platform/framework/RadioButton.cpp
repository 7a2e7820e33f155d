/*
 * Keeps at most one button on per container by clearing the siblings when one is turned on; click
 * adds the MouseDown veto and Action.
 */
#include "platform/framework/RadioButton.h"

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"

void RadioButton::setCaption(const std::string& v) { setProperty(caption_, v); }

void RadioButton::setValue(bool v) {
    setProperty(value_, v);
    // Turning a button off leaves its siblings as they are.
    if (!v) return;
    // Buttons of the same container exclude each other.
    for (const auto& control : owner().controls()) {
        auto* sibling = dynamic_cast<RadioButton*>(control.get());
        if (sibling != nullptr && sibling != this && sibling->Parent() == Parent()) sibling->setProperty(sibling->value_, false);
    }
}

void RadioButton::click(int x, int y) {
    if (!usable()) return;
    Application::EventScope scope;
    // Taken before MouseDown, so a handler that turns an off button on still leads to Action.
    const bool wasOn = value_;
    if (onMouseDown && onMouseDown(x, y)) return;
    if (wasOn) return;
    setValue(true);
    if (onAction) onAction();
}
