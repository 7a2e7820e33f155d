#pragma once

#include "platform/fake/FakeEventLoop.h"
#include "platform/services/Clock.h"

// Wall time that follows the loop's virtual time; jump moves it alone, as when
// the machine has slept.
class FakeClock : public ClockService {
public:
    // An arbitrary wall time of the start, in seconds.
    static constexpr double kDefaultStart = 3'700'000'000.0;

    explicit FakeClock(const FakeEventLoop& loop, double startSeconds = kDefaultStart)
        : loop_(loop), startSeconds_(startSeconds) {}
    double TotalSeconds() const override {
        return startSeconds_ + jumpedSeconds_ + static_cast<double>(loop_.nowMs()) / 1000.0;
    }
    void jump(double seconds) { jumpedSeconds_ += seconds; }

private:
    const FakeEventLoop& loop_;
    double startSeconds_;
    double jumpedSeconds_ = 0;
};
