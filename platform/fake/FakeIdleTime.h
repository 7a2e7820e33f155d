#pragma once

#include "platform/services/IdleTime.h"

// The user's idle time as the test sets it.
class FakeIdleTime : public IdleTimeService {
public:
    void setIdleNanoseconds(std::uint64_t ns) { ns_ = ns; }
    void setIdleSeconds(double seconds) { ns_ = static_cast<std::uint64_t>(seconds * 1e9); }
    std::uint64_t idleNanoseconds() const override { return ns_; }

private:
    std::uint64_t ns_ = 0;
};
