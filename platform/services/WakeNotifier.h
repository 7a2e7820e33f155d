#pragma once

#include <functional>

// Tells when the machine has woken from sleep.
class WakeService {
public:
    virtual ~WakeService() = default;
    // Whether wake notifications can be delivered on this system.
    virtual bool valid() const = 0;
    // Called on the user-interface thread after each wake; empty stops delivery.
    virtual void onWake(std::function<void()> handler) = 0;
};
