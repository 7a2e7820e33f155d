/*
 * Builds the hidden delay window and its one timer, and runs a hot-corner delay. init marks the
 * delay in the App and starts the timer. When the timer fires, it writes the sleeping text into
 * the main window's status line and calls App::doSleep.
 */
#include "monitor/WindowSleepCornerDelay.h"

#include "app/App.h"
#include "monitor/StatusTexts.h"
#include "monitor/WindowPreferences.h"
#include "platform/framework/WindowInstance.h"

namespace {
// The wait between starting the timer and calling doSleep.
constexpr int kDelayMilliseconds = 1500;
}  // namespace

WindowSleepCornerDelay* WindowSleepCornerDelay::instance() { return windowInstance<WindowSleepCornerDelay>(); }

void WindowSleepCornerDelay::Layout() {
    setWidth(64);
    setHeight(64);
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setFrame(Frame::Document);
    setTitle("Untitled");
    setVisible(false);
    setCloseButton(false);
    setResizeable(true);
    setMaximizeButton(false);
    setMinimizeButton(false);
}

void WindowSleepCornerDelay::CreateControls() { CreateControls0(); }

void WindowSleepCornerDelay::CreateControls0() {
    Timer* timer = addControl<Timer>("Timer1");
    timer->setMode(0);
    timer->setPeriod(kDelayMilliseconds);
    timer->onAction = [this] { Timer1_Action(); };
}

Timer* WindowSleepCornerDelay::Timer1() { return findControl<Timer>("Timer1"); }

void WindowSleepCornerDelay::init() {
    setTop(-100);
    // Marks the delay as running in the App's shared state before the timer starts.
    App::instance()->sleepCornerDelayActive = 1;
    Timer1()->setMode(1);
}

void WindowSleepCornerDelay::Timer1_Action() {
    WindowPreferences::instance()->LabelSleepTime()->setText(StatusText::kSleepingNow);
    App::instance()->doSleep();
}
