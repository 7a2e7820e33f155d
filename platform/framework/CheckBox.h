#pragma once

#include "platform/framework/Control.h"

// A check box. Setting Value from code raises no Action; a click does.
class CheckBox : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "CheckBox"; }

    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& v);
    bool Value() const { return value_; }
    void setValue(bool v);

    // User entry point: toggles the box and raises Action (only while usable).
    void click();
    std::function<void()> onAction;

private:
    std::string caption_;
    bool value_ = false;
};
