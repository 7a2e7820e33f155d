#pragma once

#include <memory>

#include "platform/framework/Control.h"
#include "platform/services/Pictures.h"

// A drawing area showing a backdrop picture (or nothing).
class Canvas : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "Canvas"; }
    const std::shared_ptr<Picture>& Backdrop() const { return backdrop_; }
    void setBackdrop(std::shared_ptr<Picture> picture);

private:
    std::shared_ptr<Picture> backdrop_;
};
