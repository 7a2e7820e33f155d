#pragma once

#include <cstdint>

// The sleep-suspension commands shared by the Sleep menu, the Dock menu and
// the custom-duration window. Each writes, in this order, the main window's
// "Enabled" and "Disabled" radio buttons, App.disableSleepMode and
// App.disableSleepTime; the monitoring pass carries the state out.
namespace SleepCommands {

// Suspension modes (App.disableSleepMode).
constexpr std::int32_t kModeNone = 0;
constexpr std::int32_t kModeDisabled = 1;
constexpr std::int32_t kMode30Minutes = 2;
constexpr std::int32_t kMode1Hour = 3;
constexpr std::int32_t kMode2Hours = 4;
constexpr std::int32_t kMode6Hours = 5;
constexpr std::int32_t kModeCustom = 9;

// A timed suspension: its mode and its length in seconds.
struct TimedSuspension {
    std::int32_t mode;
    double seconds;
};
constexpr TimedSuspension kFor30Minutes{kMode30Minutes, 1800.0};
constexpr TimedSuspension kFor1Hour{kMode1Hour, 3600.0};
constexpr TimedSuspension kFor2Hours{kMode2Hours, 7200.0};
constexpr TimedSuspension kFor6Hours{kMode6Hours, 21600.0};

// "Disable Sleep": "Disabled" on, mode 1, no deadline.
void disableSleep();
// "Resume Sleep": "Enabled" on, mode 0, no deadline.
void resumeSleep();
// A timed suspension counted from `now`: "Enabled" on, its mode, deadline
// now + its seconds. It replaces any deadline in force.
void suspendSleep(const TimedSuspension& suspension, double now);
// "Sleep Now": as "Resume Sleep", then App.doSleep.
void sleepNow();

}  // namespace SleepCommands
