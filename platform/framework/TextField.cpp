#include "platform/framework/TextField.h"

#include "platform/framework/Application.h"
#include "platform/framework/PushButton.h"
#include "platform/framework/Window.h"

void TextField::setText(const std::string& v) { setProperty(text_, v); }

namespace {

// The window's usable push button marked as default (or cancel), if any.
PushButton* markedButton(const Window& window, bool wantDefault) {
    for (const auto& control : window.controls()) {
        auto* button = dynamic_cast<PushButton*>(control.get());
        if (button != nullptr && button->Visible() && (wantDefault ? button->Default() : button->Cancel())) return button;
    }
    return nullptr;
}

// Removes the last UTF-8 character.
void eraseLastCharacter(std::string& text) {
    while (!text.empty()) {
        const auto byte = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((byte & 0xC0) != 0x80) return;
    }
}

}  // namespace

void TextField::typeKey(const std::string& key) {
    if (!usable() || key.empty()) return;
    Application::EventScope scope;
    if (onKeyDown && onKeyDown(key)) return;
    if (key == kReturn || key == kEnter || key == kEscape) {
        if (PushButton* button = markedButton(owner(), key != kEscape)) button->click();
        return;
    }
    if (key == kBackspace) {
        std::string text = text_;
        eraseLastCharacter(text);
        setText(text);
        return;
    }
    const auto first = static_cast<unsigned char>(key[0]);
    if (key.size() == 1 && (first < 0x20 || first == 0x7F)) return;  // other control keys
    setText(text_ + key);
}
