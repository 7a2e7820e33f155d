#pragma once

#include <cstdint>

// System-wide time since the user's last input.
class IdleTimeService {
public:
    virtual ~IdleTimeService() = default;
    virtual std::uint64_t idleNanoseconds() const = 0;
};
