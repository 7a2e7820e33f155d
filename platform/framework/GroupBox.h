#pragma once

#include "platform/framework/Control.h"

// A frame that contains other controls; disabling it makes them unusable.
class GroupBox : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "GroupBox"; }
    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& v);

private:
    std::string caption_;
};
