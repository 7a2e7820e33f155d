/*
 * Runs a window's life over the flags open_, visible_, modal_, closed_ and building_. construct
 * builds and registers the window. Show, Hide, Close and the user entry points change its
 * visibility and activation, and each opens an Application::EventScope. Changes are passed to the
 * view, if there is one, through notifyWindowChanged. Activation lives in the application's
 * active_ pointer, which activate and deactivate write.
 */
#include "platform/framework/Window.h"

#include "platform/framework/Application.h"
#include "platform/framework/EventLoop.h"

Window::Window() = default;

Window::~Window() = default;

void Window::construct() {
    // While building_ is set, setVisible only records a request in showWhenBuilt_, so nothing
    // shows during Layout or the Open events.
    building_ = true;
    Layout();
    CreateControls();
    AddMenuHandlers();
    Application::current().registerWindow(this);
    // Index loop: an Open handler may add controls.
    for (std::size_t i = 0; i < controls_.size(); ++i) {
        if (controls_[i]->onOpen) controls_[i]->onOpen();
    }
    Event_Open();
    building_ = false;
    // open_ skips a window that an Open handler closed, and visible_ skips one that a handler
    // already showed.
    if (showWhenBuilt_ && open_ && !visible_) Show();
}

void Window::setTitle(const std::string& v) { setProperty(title_, v); }
void Window::setLeft(int v) { setProperty(left_, v); }
void Window::setTop(int v) { setProperty(top_, v); }
void Window::setWidth(int v) { setProperty(width_, v); }
void Window::setHeight(int v) { setProperty(height_, v); }

void Window::setMinSize(int w, int h) {
    // Both sizes are compared as a pair, so setting the same pair again tells the view nothing.
    if (minWidth_ == w && minHeight_ == h) return;
    minWidth_ = w;
    minHeight_ = h;
    notifyWindowChanged();
}

void Window::setMaxSize(int w, int h) {
    if (maxWidth_ == w && maxHeight_ == h) return;
    maxWidth_ = w;
    maxHeight_ = h;
    notifyWindowChanged();
}

void Window::setFrame(Frame f) { setProperty(frame_, f); }
void Window::setCloseButton(bool v) { setProperty(closeButton_, v); }
void Window::setMinimizeButton(bool v) { setProperty(minimizeButton_, v); }
void Window::setMaximizeButton(bool v) { setProperty(maximizeButton_, v); }
void Window::setResizeable(bool v) { setProperty(resizeable_, v); }

void Window::setVisible(bool v) {
    if (building_) {
        showWhenBuilt_ = v;
    } else if (v) {
        Show();
    } else {
        Hide();
    }
}

bool Window::isActive() const {
    return Application::hasCurrent() && Application::current().activeWindow() == this;
}

void Window::Show() {
    if (!open_) return;
    Application::EventScope scope;
    Application& app = Application::current();
    if (!visible_) {
        visible_ = true;
        notifyWindowChanged();
    }
    app.bringToFront(this);
    activate();
}

void Window::ShowModal() {
    if (!open_) return;
    // The window outlives its nested loop even when shown from outside any event.
    Application::EventScope scope;
    if (!modal_) {
        modal_ = true;
        notifyWindowChanged();
    }
    Show();
    Application::current().loop().runModal(*this);
}

void Window::Hide() {
    // Hiding during building also cancels a pending show, though the window is not yet visible.
    if (building_) showWhenBuilt_ = false;
    if (!visible_) return;
    Application::EventScope scope;
    // Read before visible_ changes, so deactivate runs while the window is still visible.
    // activateFront comes after the window is hidden, when it is no longer among the visible
    // windows.
    const bool wasActive = isActive();
    if (wasActive) deactivate();
    visible_ = false;
    modal_ = false;
    notifyWindowChanged();
    if (wasActive) Application::current().activateFront();
}

void Window::Close() {
    if (!open_) return;
    Application::EventScope scope;
    closeFor(false);
}

bool Window::closeFor(bool appQuitting) {
    // A cancelled close returns before any state changes, so the window stays open and registered.
    if (Event_CancelClose(appQuitting)) return false;
    Event_Close();
    if (!open_) return true;  // the Close handler closed it already
    open_ = false;
    closed_ = true;
    // Controls hear of the close before the view does and before retire, so timers cancel their
    // scheduled calls right away.
    for (const auto& control : controls_) control->windowClosed();
    visible_ = false;
    modal_ = false;
    notifyWindowChanged();
    Application::current().retire(this);
    return true;
}

void Window::activate() {
    if (!open_ || !visible_ || isActive()) return;
    Application::EventScope scope;
    Application& app = Application::current();
    // The previous window gets Event_Deactivate before active_ moves, so only one window is ever
    // recorded as active.
    if (Window* previous = app.activeWindow()) previous->deactivate();
    app.active_ = this;
    Event_Activate();
    // Checked again because Event_Activate may hide or close this window, or activate another; the
    // view is told only if this window is still active.
    if (view_ && isActive()) view_->activated();
}

void Window::deactivate() {
    if (!isActive()) return;
    Application::EventScope scope;
    Application::current().active_ = nullptr;
    Event_Deactivate();
}

void Window::closeBox() {
    // Close itself ignores closeButton_, so the check lives here.
    if (!open_ || !closeButton_) return;
    Close();
}

void Window::moveMouse(int x, int y) {
    if (!open_) return;
    Application::EventScope scope;
    Event_MouseMove(x, y);
}

void Window::mouseDown(int x, int y) {
    if (!open_) return;
    Application::EventScope scope;
    Event_MouseDown(x, y);
}

Control* Window::findControlAny(const std::string& name, int index) const {
    for (const auto& control : controls_) {
        if (control->Name() == name && control->Index() == index) return control.get();
    }
    return nullptr;
}

void Window::AddMenuHandler(const std::string& itemName, std::function<bool()> handler) {
    menuHandlers_[itemName] = std::move(handler);
}

const std::function<bool()>* Window::menuHandler(const std::string& itemName) const {
    auto found = menuHandlers_.find(itemName);
    // A name bound to an empty function counts as unbound.
    return found == menuHandlers_.end() || !found->second ? nullptr : &found->second;
}

void Window::setView(std::unique_ptr<WindowView> view) { view_ = std::move(view); }

void Window::notifyControlChanged(Control& control) {
    if (view_) view_->controlChanged(control);
}

void Window::notifyWindowChanged() {
    if (view_) view_->windowChanged();
}

void Window::adopt(std::unique_ptr<Control> control, const std::string& name, int index) {
    // Name and index are set before the control joins controls_, so findControlAny never sees it
    // unnamed.
    control->setName(name);
    control->setIndex(index);
    controls_.push_back(std::move(control));
}
