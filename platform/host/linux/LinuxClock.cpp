/*
 * Gives the system wall clock as fractional seconds since the Unix epoch.
 */
#include "platform/host/linux/LinuxClock.h"

#include <chrono>

double LinuxClock::TotalSeconds() const
{
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}
