#pragma once

#include "platform/framework/Control.h"

// A radio button. Buttons with the same container exclude each other: turning
// one on, by code or click, turns its siblings off. Setting Value from code
// raises no Action.
class RadioButton : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "RadioButton"; }

    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& v);
    bool Value() const { return value_; }
    void setValue(bool v);

    // User entry point (only while usable): raises MouseDown; unless that
    // answers true, a button that was off when the click began is turned on and
    // raises Action; a button that was on stays as the handler left it.
    void click(int x = 0, int y = 0);
    std::function<bool(int x, int y)> onMouseDown;
    std::function<void()> onAction;

private:
    std::string caption_;
    bool value_ = false;
};
