/*
 * Stores a control's geometry, state and container link. Each setter that changes something calls
 * changed(), which passes the control to its owning window's notifyControlChanged.
 */
#include "platform/framework/Control.h"

#include "platform/framework/Window.h"

Control::Control(Window& owner) : owner_(owner) {}

Control::~Control() = default;

void Control::changed() { owner_.notifyControlChanged(*this); }

void Control::setLeft(int v) { setProperty(left_, v); }
void Control::setTop(int v) { setProperty(top_, v); }
void Control::setWidth(int v) { setProperty(width_, v); }
void Control::setHeight(int v) { setProperty(height_, v); }

void Control::setBounds(int left, int top, int width, int height) {
    // All four are compared first, so moving and resizing together notifies the view once, and not
    // at all when nothing moved.
    if (left_ == left && top_ == top && width_ == width && height_ == height) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    changed();
}

void Control::setEnabled(bool v) { setProperty(enabled_, v); }
void Control::setVisible(bool v) { setProperty(visible_, v); }
void Control::setHelpTag(const std::string& v) { setProperty(helpTag_, v); }
void Control::setTextFont(const std::string& v) { setProperty(textFont_, v); }
void Control::setTextSize(int v) { setProperty(textSize_, v); }
void Control::setTabIndex(int v) { setProperty(tabIndex_, v); }
void Control::setParent(Control* container) { setProperty(parent_, container); }

bool Control::usable() const {
    if (owner_.isClosed()) return false;
    // Walks up the parent chain, so an enabled button inside a disabled group box is still
    // unusable.
    for (const Control* c = this; c != nullptr; c = c->parent_) {
        if (!c->enabled_) return false;
    }
    return true;
}
