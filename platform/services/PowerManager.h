#pragma once

// The power manager: the system's own idle-sleep setting and activity reports.
class PowerManagerService {
public:
    virtual ~PowerManagerService() = default;
    // Idle-sleep setting in whole minutes; 0 when the system never sleeps by
    // itself or the setting cannot be read. Must answer without blocking.
    virtual int MinutesToSleep() const = 0;
    // Keep the machine (selector 1: and the display) awake for the moment.
    virtual void UpdateSystemActivity(int selector) = 0;
};
