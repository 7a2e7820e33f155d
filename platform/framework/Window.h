#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/Control.h"
#include "platform/framework/Property.h"
#include "platform/framework/View.h"

class Application;
class TextField;

// A window of the framework model. Subclasses build themselves in Layout and
// CreateControls, handle the Event_ virtuals, and are reached through an
// instance accessor (see WindowInstance.h).
//
// Closing a window removes it from the registry and silences it at once (its
// timers stop and fire no more, its controls take no user action), but
// destroys it only after the outermost event has been handled, so a handler
// may close its own window. A modal window's nested loop runs inside the event
// that showed it, so a closed window may stay in memory for a long while.
// A call from outside any event (Close, Show...) counts as an event of its own.
class Window {
public:
    enum class Frame { Document = 0, MovableModal = 1, ModalDialog = 2, Floating = 3, Plain = 4 };

    Window();
    virtual ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // "ClassName.ClassName", the key of the registry of open windows.
    virtual std::string classFullName() const = 0;

    // Builds the window: Layout, CreateControls, AddMenuHandlers, registers it
    // (its view, if the application has views, is made then, so it exists for
    // the Open events), raises the controls' Open events in creation order, then
    // the window's Open, and shows it when Layout made it visible. Called by
    // Application::openWindow, which the accessor uses.
    void construct();

    // --- properties ---
    const std::string& Title() const { return title_; }
    void setTitle(const std::string& v);
    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void setLeft(int v);
    void setTop(int v);
    void setWidth(int v);
    void setHeight(int v);
    int MinWidth() const { return minWidth_; }
    int MinHeight() const { return minHeight_; }
    int MaxWidth() const { return maxWidth_; }
    int MaxHeight() const { return maxHeight_; }
    void setMinSize(int w, int h);
    void setMaxSize(int w, int h);
    Frame FrameKind() const { return frame_; }
    void setFrame(Frame f);
    bool CloseButton() const { return closeButton_; }
    void setCloseButton(bool v);
    bool MinimizeButton() const { return minimizeButton_; }
    void setMinimizeButton(bool v);
    bool MaximizeButton() const { return maximizeButton_; }
    void setMaximizeButton(bool v);
    bool Resizeable() const { return resizeable_; }
    void setResizeable(bool v);
    // Shown on the screen. False while the window is being built.
    bool Visible() const { return visible_; }
    // While the window is being built (Layout, CreateControls, Open events) this
    // only says whether it shows itself once built; a window is hidden unless
    // Layout says otherwise. Once built, true is Show() and false is Hide().
    void setVisible(bool v);
    bool isModal() const { return modal_; }
    bool isOpen() const { return open_; }
    // Closed: out of the registry, silent, waiting to be destroyed.
    bool isClosed() const { return closed_; }
    bool isActive() const;

    // --- operations ---
    // Makes the window visible and the active front window.
    void Show();
    // As Show, as a modal window; returns when it is hidden or closed, or the
    // application quits (the loop runs a nested loop meanwhile).
    void ShowModal();
    // Hides the window; the active window gets Deactivate and the front-most
    // visible window left becomes active.
    void Hide();
    // Raises CancelClose(false) and, unless it answers true, Close; the window
    // then leaves the registry and is destroyed after the current event. A
    // closing window gets no Deactivate; the front-most visible window left
    // becomes active.
    void Close();

    // --- user entry points (views and tests) ---
    // The window became the active window (idempotent); the window that was
    // active gets Deactivate first. Only an open, visible window can be active.
    void activate();
    // The window stopped being the active window (idempotent).
    void deactivate();
    // The keyboard focus moved to a control that is not a text field, or to
    // none (TextField::focus gives it to a text field).
    void clearFocus() { focus_ = nullptr; }
    // The close box was clicked (as Close, where the window has one).
    void closeBox();
    // The pointer moved over the window / was pressed in it (window coordinates).
    void moveMouse(int x, int y);
    void mouseDown(int x, int y);

    // --- controls ---
    // Adds a control under a name (and an index for an array element) and
    // returns it; the window owns it. Creation order is kept.
    template <class C, class... Args>
    C* addControl(const std::string& name, int index = -1, Args&&... args) {
        auto control = std::make_unique<C>(*this, std::forward<Args>(args)...);
        C* raw = control.get();
        adopt(std::move(control), name, index);
        return raw;
    }
    // The control of that name (and index), typed; nullptr when there is none
    // or it is of another kind.
    template <class C>
    C* findControl(const std::string& name, int index = -1) const {
        return dynamic_cast<C*>(findControlAny(name, index));
    }
    Control* findControlAny(const std::string& name, int index = -1) const;
    const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
    // The text field holding the window's keyboard focus; nullptr for none.
    TextField* focusedTextField() const { return focus_; }

    // Binds a menu item name to a handler of this window (used while it is in front).
    void AddMenuHandler(const std::string& itemName, std::function<bool()> handler);
    // The window's handler for that item, or nullptr.
    const std::function<bool()>* menuHandler(const std::string& itemName) const;

    // --- events for subclasses ---
    virtual void Layout() {}
    virtual void CreateControls() {}
    virtual void AddMenuHandlers() {}
    virtual void Event_Open() {}
    virtual void Event_Activate() {}
    virtual void Event_Deactivate() {}
    // Answer true to cancel the close.
    virtual bool Event_CancelClose(bool appQuitting) { (void)appQuitting; return false; }
    virtual void Event_Close() {}
    virtual void Event_MouseMove(int x, int y) { (void)x; (void)y; }
    virtual bool Event_MouseDown(int x, int y) { (void)x; (void)y; return false; }
    virtual void Event_EnableMenuItems() {}

    // --- view plumbing ---
    void setView(std::unique_ptr<WindowView> view);
    WindowView* view() const { return view_.get(); }
    // Hands the view over, untold; the window goes on without one.
    std::unique_ptr<WindowView> takeView() { return std::move(view_); }
    void notifyControlChanged(Control& control);

private:
    friend class Application;
    friend class TextField;
    void adopt(std::unique_ptr<Control> control, const std::string& name, int index);
    void notifyWindowChanged();
    template <class T, class V>
    void setProperty(T& field, const V& value) {
        assignProperty(field, value, [this] { notifyWindowChanged(); });
    }
    // CancelClose(appQuitting) and, unless that answers true, Close; then the
    // window leaves the registry. False when the close was cancelled.
    bool closeFor(bool appQuitting);

    std::string title_;
    int left_ = 0, top_ = 0, width_ = 100, height_ = 100;
    int minWidth_ = 64, minHeight_ = 64, maxWidth_ = 32000, maxHeight_ = 32000;
    Frame frame_ = Frame::Document;
    bool closeButton_ = true, minimizeButton_ = true, maximizeButton_ = true, resizeable_ = true;
    bool visible_ = false;
    bool modal_ = false;
    bool open_ = false;
    bool closed_ = false;
    bool building_ = false;
    bool showWhenBuilt_ = false;
    std::vector<std::unique_ptr<Control>> controls_;
    TextField* focus_ = nullptr;
    std::map<std::string, std::function<bool()>> menuHandlers_;
    std::unique_ptr<WindowView> view_;
};
