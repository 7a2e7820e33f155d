#pragma once

#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"

// The hidden window of a hot-corner delay: it exists only to own the one-shot
// timer that puts the machine to sleep 1.5 s after the pointer arrived on the
// sleep corner. Closing it cancels that sleep.
class WindowSleepCornerDelay : public Window {
public:
    static constexpr const char* kClassFullName = "WindowSleepCornerDelay.WindowSleepCornerDelay";
    std::string classFullName() const override { return kClassFullName; }

    // The open delay window, created (hidden, its timer off) when none is open.
    static WindowSleepCornerDelay* instance();

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();
    Timer* Timer1();
    void Timer1_Action();
    // Starts a delay.
    void init();
};
