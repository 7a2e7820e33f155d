#pragma once

#include <cstdint>
#include <functional>

class Window;

// The event loop the framework runs on: one thread, one event at a time.
// The fake platform drives it in virtual time; the Qt host with Qt's own loop.
class EventLoop {
public:
    using TimerId = std::uint64_t;
    virtual ~EventLoop() = default;

    // Calls `fire` once, `milliseconds` from now, as an event of its own.
    // Calls due at the same moment fire in the order they were scheduled,
    // and those held for a command (the host's, the fake's) before any
    // scheduled after their release. Ids are never 0.
    virtual TimerId schedule(int milliseconds, std::function<void()> fire) = 0;
    // Forgets a scheduled call that has not fired; unknown ids are ignored.
    virtual void cancel(TimerId id) = 0;
    // Runs events until quit() is called.
    virtual void run() = 0;
    virtual void quit() = 0;
    // Runs a nested loop until the modal window is hidden or closed, or quit()
    // is called; returns at once after quit().
    virtual void runModal(Window& window) = 0;
};
