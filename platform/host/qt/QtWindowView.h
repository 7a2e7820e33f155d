#pragma once

#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>

#include "platform/framework/View.h"

class QEventLoop;
class QWidget;
class WindowWidget;

// The Qt view of one framework window. The window's widget is made the first
// time the window is shown, so a window that is never shown (the hot-corner
// delay) never reaches the screen; it is hidden and deleted with the view.
class QtWindowView : public WindowView {
public:
    explicit QtWindowView(Window& window);
    ~QtWindowView() override;
    QtWindowView(const QtWindowView&) = delete;
    QtWindowView& operator=(const QtWindowView&) = delete;

    void windowChanged() override;
    void controlChanged(Control& control) override;
    void activated() override;

    // The window's top-level widget; nullptr until it is first shown.
    QWidget* widget() const;
    // Open and visible in the model.
    bool showing() const;
    // The loop ends when the window is hidden, closed or destroyed.
    void addModalLoop(QEventLoop* loop);

private:
    void endModalLoops();
    // Puts the widget on screen as the model now says; see windowChanged.
    void showNow();

    Window& window_;
    QPointer<WindowWidget> widget_;
    std::vector<QPointer<QEventLoop>> modalLoops_;
    // Context of the pending showNow; goes with the view.
    std::unique_ptr<QObject> showSoon_;
};

// Creates the Qt views; rebuilds every window's menu bar when the model's changes.
class QtViewFactory : public ViewFactory {
public:
    std::unique_ptr<WindowView> createView(Window& window) override;
    void menuBarChanged(Application& application) override;
};
