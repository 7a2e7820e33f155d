#pragma once

#include "platform/services/WakeNotifier.h"

// Wake notifications the test fires.
class FakeWake : public WakeService {
public:
    void setValid(bool valid) { valid_ = valid; }
    bool valid() const override { return valid_; }
    void onWake(std::function<void()> handler) override { handler_ = std::move(handler); }
    bool hasHandler() const { return static_cast<bool>(handler_); }
    // The machine woke: the handler runs, as the platform's would.
    void fireWake() {
        if (!handler_) return;
        std::function<void()> call = handler_;
        call();
    }

private:
    bool valid_ = true;
    std::function<void()> handler_;
};
