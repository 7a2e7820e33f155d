#pragma once

#include "platform/framework/WakeNotifierMBS.h"

// The wake notifier: locks the desktop after a wake from a sleep the program
// did not start itself (when "Lock Desktop" is on).
class ClassSleep : public WakeNotifierMBS {
public:
    void Event_WakeUp() override;
};
