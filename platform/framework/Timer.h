#pragma once

#include "platform/framework/Control.h"
#include "platform/framework/EventLoop.h"

// A per-window timer. Mode 0 off, 1 fire once, 2 repeating.
// Setting Mode 1 or 2 on a timer that is off arms it for a full Period from
// now; setting it on an armed timer leaves the countdown running; Reset
// restarts the countdown. A fire-once timer turns itself off before its Action.
// The timer dies with its window.
class Timer : public Control {
public:
    using Control::Control;
    ~Timer() override;
    const char* kind() const override { return "Timer"; }

    int Mode() const { return mode_; }
    void setMode(int mode);
    int Period() const { return period_; }
    void setPeriod(int milliseconds);
    void Reset();
    // Whether a firing is scheduled.
    bool armed() const { return scheduled_ != 0; }

    std::function<void()> onAction;

private:
    void arm();
    void disarm();
    void fire();
    int mode_ = 0;
    int period_ = 1000;
    EventLoop::TimerId scheduled_ = 0;
};
