#pragma once

#include "platform/framework/Control.h"

// A line of text; can underline itself and report the pointer entering and leaving.
class Label : public Control {
public:
    enum class Align { Default, Left, Center, Right };
    using Control::Control;
    const char* kind() const override { return "Label"; }

    const std::string& Text() const { return text_; }
    void setText(const std::string& v);
    bool Underline() const { return underline_; }
    void setUnderline(bool v);
    bool Bold() const { return bold_; }
    void setBold(bool v);
    // 0xRRGGBB
    unsigned TextColor() const { return textColor_; }
    void setTextColor(unsigned rgb);
    Align TextAlign() const { return align_; }
    void setTextAlign(Align v);

    // User entry points: the pointer enters or leaves the label.
    void mouseEnter();
    void mouseExit();
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseExit;

private:
    std::string text_;
    bool underline_ = false;
    bool bold_ = false;
    unsigned textColor_ = 0x000000;
    Align align_ = Align::Default;
};
