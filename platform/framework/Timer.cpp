/*
 * Drives the countdown through one scheduled call on the application's event loop. arm schedules
 * fire after Period, and disarm cancels it; a nonzero scheduled_ is the only record that the timer
 * is armed.
 */
#include "platform/framework/Timer.h"

#include "platform/framework/Application.h"

Timer::~Timer() { disarm(); }

void Timer::setMode(int mode) {
    setProperty(mode_, mode);
    if (mode_ == 0) {
        disarm();
    } else if (!armed()) {
        arm();
    }
}

void Timer::setPeriod(int milliseconds) {
    setProperty(period_, milliseconds);
    // A new period counts from now.
    if (armed()) {
        disarm();
        arm();
    }
}

void Timer::Reset() {
    if (!armed()) return;
    disarm();
    arm();
}

void Timer::arm() {
    if (owner().isClosed()) return;
    scheduled_ = Application::current().loop().schedule(period_, [this] { fire(); });
}

void Timer::disarm() {
    if (scheduled_ == 0) return;
    if (Application::hasCurrent()) Application::current().loop().cancel(scheduled_);
    scheduled_ = 0;
}

void Timer::fire() {
    // Cleared first because the loop has already used this id, so a fire-once handler can arm the
    // timer again.
    scheduled_ = 0;
    Application::EventScope scope;
    if (mode_ == 1) {
        setProperty(mode_, 0);
    } else if (mode_ == 2) {
        arm();
    }
    if (onAction) onAction();
}
