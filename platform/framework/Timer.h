#pragma once

#include "platform/framework/Control.h"
#include "platform/framework/EventLoop.h"

// A per-window timer. Mode 0 off, 1 fire once, 2 repeating.
// Setting Mode 1 or 2 on a timer that is off arms it for a full Period from
// now; setting it on an armed timer leaves the countdown running; Reset
// restarts the countdown of an armed timer (an off timer stays off). A new
// Period on an armed timer counts from now, so the order in which a layout sets
// Mode and Period does not matter. A fire-once timer turns itself off before its
// Action, so the handler may arm it again; a repeating one is armed again before
// its Action. Each firing is an event of its own. The timer falls silent when
// its window closes: its scheduled call is cancelled and it is never armed again.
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
    void windowClosed() override { disarm(); }

    std::function<void()> onAction;

private:
    void arm();
    void disarm();
    void fire();
    int mode_ = 0;
    int period_ = 1000;
    EventLoop::TimerId scheduled_ = 0;
};
