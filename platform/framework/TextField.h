#pragma once

#include "platform/framework/Control.h"

// A one-line text field with a key filter: KeyDown answering true refuses the key.
class TextField : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "TextField"; }

    const std::string& Text() const { return text_; }
    void setText(const std::string& v);

    // Key texts of the keys that are not characters.
    static constexpr const char* kReturn = "\r";
    static constexpr const char* kEnter = "\x03";
    static constexpr const char* kEscape = "\x1b";
    static constexpr const char* kBackspace = "\b";
    static constexpr const char* kTab = "\t";
    static constexpr const char* kForwardDelete = "\x7f";

    // User entry point (only while usable): offers the key to KeyDown; a key
    // that is not refused is handled as usual: Return/Enter click the window's
    // default button, Escape its cancel button, Backspace deletes the last
    // character, Forward delete and other control keys do nothing here, any
    // other text is appended.
    void typeKey(const std::string& key);
    std::function<bool(const std::string& key)> onKeyDown;

private:
    std::string text_;
};
