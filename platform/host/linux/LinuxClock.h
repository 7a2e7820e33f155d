#pragma once

#include "platform/services/Clock.h"

// The wall clock, in seconds since the Unix epoch.
class LinuxClock : public ClockService {
public:
    double TotalSeconds() const override;
};
