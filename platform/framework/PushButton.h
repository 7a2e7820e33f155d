#pragma once

#include "platform/framework/Control.h"

// A push button; the window's default button answers Return, its cancel button Escape.
class PushButton : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "PushButton"; }

    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& v);
    bool Default() const { return default_; }
    void setDefault(bool v);
    bool Cancel() const { return cancel_; }
    void setCancel(bool v);

    // User entry point: raises Action (only while usable).
    void click();
    std::function<void()> onAction;

private:
    std::string caption_;
    bool default_ = false;
    bool cancel_ = false;
};
