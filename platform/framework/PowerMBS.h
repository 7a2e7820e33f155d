#pragma once

#include <cstdint>
#include <string>

// System-wide user idle time in nanoseconds.
std::uint64_t MacGlobalIdleTimeMBS();

// The power manager's idle-sleep setting.
class IOPMMBS {
public:
    // Minutes; 0 when the system never sleeps by itself or it cannot be read.
    int MinutesToSleep() const;
};

// Reports activity to the power manager (1: user activity).
int UpdateSystemActivity(int selector);

// The application's icon and its badge.
class NSDockTileMBS {
public:
    void setBadgeLabel(const std::string& label);
};
class NSApplicationMBS {
public:
    NSDockTileMBS dockTile() const { return {}; }
};
