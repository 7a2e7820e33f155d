#pragma once

#include <memory>

class Application;
class Control;
class MenuBar;
class Window;

// A view renders one window of the model and feeds user input back through the
// model's entry points. The model tells it what changed; it never writes the
// model's properties itself.
class WindowView {
public:
    virtual ~WindowView() = default;
    // A property of the window changed (title, bounds, visible, modal...).
    virtual void windowChanged() = 0;
    // A property of one control changed.
    virtual void controlChanged(Control& control) = 0;
    // The window became the active window in the model: bring it to the front.
    virtual void activated() = 0;
};

// Creates views for windows as the framework builds them; the fake platform has none.
class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    virtual std::unique_ptr<WindowView> createView(Window& window) = 0;
    // The application's menu bar was set or replaced.
    virtual void menuBarChanged(Application& application) = 0;
};
