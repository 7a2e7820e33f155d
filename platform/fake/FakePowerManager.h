#pragma once

#include <vector>

#include "platform/services/PowerManager.h"

// The idle-sleep setting as the test sets it; activity reports recorded.
class FakePowerManager : public PowerManagerService {
public:
    void setMinutesToSleep(int minutes) { minutes_ = minutes; }
    int MinutesToSleep() const override { return minutes_; }
    void UpdateSystemActivity(int selector) override { activity_.push_back(selector); }
    // The selector of every report, in order.
    const std::vector<int>& activityReports() const { return activity_; }

private:
    int minutes_ = 0;
    std::vector<int> activity_;
};
