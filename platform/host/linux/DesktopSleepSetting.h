#pragma once

#include <climits>
#include <cstdint>

// One desktop power manager's own idle sleep, as read from its settings and
// kept current by the reader while it lives.
class DesktopSleepSetting {
public:
    virtual ~DesktopSleepSetting() = default;
    // Whole minutes of idle time after which the desktop suspends, hibernates
    // or hybrid-sleeps the machine on this power source; 0 when it never does.
    virtual int minutes(bool onBattery) const = 0;
};

// Whole minutes in `seconds`, rounded up so a sleep under a minute still
// counts, and held within an int.
inline int minutesRoundedUp(std::uint64_t seconds)
{
    const std::uint64_t minutes = seconds / 60 + (seconds % 60 ? 1 : 0);
    return minutes > INT_MAX ? INT_MAX : static_cast<int>(minutes);
}
