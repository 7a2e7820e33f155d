#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>

#include "platform/framework/EventLoop.h"

// The event loop in virtual time. Nothing happens until the test advances the
// clock; then every call that falls due fires in due order (ties in the order
// they were scheduled), each as an event of its own. A call scheduled while
// another fires runs at its own due time, within the same advance if that time
// is reached.
class FakeEventLoop : public EventLoop {
public:
    TimerId schedule(int milliseconds, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    // Handles the calls due now and returns: the test drives time with advance.
    void run() override;
    // Records the request; from then on advance moves time but fires nothing,
    // as the loop of a program that has ended.
    void quit() override;
    // Returns at once; the window stays shown as modal.
    void runModal(Window& window) override;

    // Moves virtual time forward, firing every call that falls due.
    void advance(std::int64_t milliseconds);
    std::int64_t nowMs() const { return nowMs_; }
    // Calls scheduled and not yet fired or cancelled.
    std::size_t pendingCount() const { return pending_.size(); }
    bool quitCalled() const { return quitCalled_; }
    int runModalCount() const { return runModalCount_; }
    Window* lastModal() const { return lastModal_; }

private:
    // Keyed by (due time, id): ids grow, so equal due times keep their order.
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> pending_;
    std::int64_t nowMs_ = 0;
    TimerId lastId_ = 0;
    bool quitCalled_ = false;
    int runModalCount_ = 0;
    Window* lastModal_ = nullptr;
};
