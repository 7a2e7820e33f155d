#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

#include "platform/fake/FakePlatform.h"
#include "platform/framework/Application.h"
#include "platform/framework/Window.h"
#include "platform/host/qt/QtEventLoop.h"
#include "platform/host/qt/QtWindowView.h"

// Runs Qt's events until `done` holds or `milliseconds` have passed; true
// when it holds. The X server answers quickly, so the deadlines are short.
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 2000) {
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Deletes the widgets whose views have gone.
inline void flushDeletes() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// The texts of a menu's or menu bar's entries, "-" for a separator.
inline QStringList actionTexts(const QWidget& menu) {
    QStringList texts;
    for (QAction* a : menu.actions()) texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// The top-level widget of a window's Qt view; nullptr when it has none.
// A window the model shows goes on screen at the end of the current event,
// so this runs Qt's events until it is there.
inline QWidget* widgetOf(const Window& window) {
    auto* view = dynamic_cast<QtWindowView*>(window.view());
    if (!view) return nullptr;
    if (view->showing()) waitUntil([view] { return view->widget() && view->widget()->isVisible(); });
    return view->widget();
}

// The child of that objectName and type; fails the test with the name when missing.
template <class W>
W* childOf(const Window& window, const char* name) {
    QWidget* top = widgetOf(window);
    W* found = top ? top->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    if (!found) ADD_FAILURE() << "no widget named " << name << " in " << window.classFullName();
    return found;
}

// An application whose EnableMenuItems the test sets.
class TestApplication : public Application {
public:
    std::function<void()> enableMenuItems;
    void Event_EnableMenuItems() override {
        if (enableMenuItems) enableMenuItems();
    }
};

// An application on the fake services, with the Qt loop and views.
class QtHostTest : public ::testing::Test {
protected:
    QtHostTest() { app.attach(fake.platform, loop, &views); }
    ~QtHostTest() override {
        for (Window* w : app.openWindows()) w->Close();
        flushDeletes();
    }

    FakePlatform fake;
    QtEventLoop loop;
    QtViewFactory views;
    TestApplication app;
};
