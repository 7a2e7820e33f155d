#pragma once

#include <functional>
#include <string>

#include "platform/framework/Property.h"

class Window;

// Base of every control: name, place, state and container. Every property
// setter notifies the window's view; a view never writes a property directly,
// it calls the user entry points of the control instead.
class Control {
public:
    explicit Control(Window& owner);
    virtual ~Control();
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Window& owner() const { return owner_; }
    // The control's kind, for views and error messages ("Label", "Timer", ...).
    virtual const char* kind() const = 0;

    const std::string& Name() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    // Index within a control array; -1 for a single control.
    int Index() const { return index_; }
    void setIndex(int index) { index_ = index; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    void setBounds(int left, int top, int width, int height);

    bool Enabled() const { return enabled_; }
    void setEnabled(bool v);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    const std::string& HelpTag() const { return helpTag_; }
    void setHelpTag(const std::string& v);
    const std::string& TextFont() const { return textFont_; }
    void setTextFont(const std::string& v);
    // Points; 0 means the system font's standard size.
    int TextSize() const { return textSize_; }
    void setTextSize(int v);
    int TabIndex() const { return tabIndex_; }
    void setTabIndex(int v);

    // The group box this control is placed in; nullptr for the window itself.
    Control* Parent() const { return parent_; }
    void setParent(Control* container);

    // Enabled, every container enabled too, and its window not closed: only
    // then do user entry points act.
    bool usable() const;
    // The window closed: a control with a pending event drops it.
    virtual void windowClosed() {}

    // Raised once, after the window has built all its controls.
    std::function<void()> onOpen;

protected:
    // Tells the window's view that something about this control changed.
    void changed();
    // Sets a property and tells the view, when the value is a new one.
    template <class T, class V>
    void setProperty(T& field, const V& value) {
        assignProperty(field, value, [this] { changed(); });
    }

private:
    Window& owner_;
    std::string name_;
    int index_ = -1;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool enabled_ = true;
    bool visible_ = true;
    std::string helpTag_;
    std::string textFont_ = "System";
    int textSize_ = 0;
    int tabIndex_ = 0;
    Control* parent_ = nullptr;
};
