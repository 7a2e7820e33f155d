#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <utility>

#include "platform/framework/EventLoop.h"

// The event loop in virtual time. Nothing happens until the test advances the
// clock; then every call that falls due fires in due order (ties in the order
// they were scheduled), each as an event of its own. A call scheduled while
// another fires runs at its own due time, within the same advance if that time
// is reached.
//
// A modal window or a message box runs a nested loop, as on the host: the
// handler that showed it does not return until it goes. Since nothing happens
// in virtual time unless the test acts, the test says beforehand what it does
// while the window is up (whileModal): the nested loop runs that script, in
// which the test advances time and drives the program, and which ends by
// closing the window (OK, Cancel, Escape, the close box) or quitting.
class FakeEventLoop : public EventLoop {
public:
    TimerId schedule(int milliseconds, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    // Handles the calls due now and returns: the test drives time with advance.
    void run() override;
    // Records the request; from then on advance moves time but fires nothing,
    // as the loop of a program that has ended.
    void quit() override;
    // The nested loop of a modal window: runs the next script; the window
    // must be hidden or closed when it ends, unless the loop quit.
    void runModal(Window& window) override;
    // Queues what the test does while the next modal window or message box is
    // up; scripts are taken in order, one per nested loop, so a script may
    // queue the one for a loop nested in its own.
    void whileModal(std::function<void()> script);
    // The nested loop of any modal thing (a message box): runs the next script;
    // `gone` must hold when it ends, unless the loop quit. Throws
    // std::logic_error when there is no script or the thing is still up, as
    // the real loop would wait for ever. Returns at once after quit().
    void runNested(const std::function<bool()>& gone, const std::string& what);
    // Nested loops running now.
    int nestedDepth() const { return nestedDepth_; }
    // A command that runs to its end while the loop turns, as the host's lock
    // waits for the screen locker: runs the test's script in a nested loop
    // with the scheduled calls held, as the host holds them. The script may
    // advance time (calls that fall due wait for the command's end and fire
    // at the next advance after it, before any scheduled later) and act as
    // the user and the desktop would meanwhile: keys, clicks and menus act.
    // Returns at once after quit().
    void runCommand(const std::function<void()>& script);
    // Calls are held (inside runCommand).
    bool held() const { return held_ > 0; }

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
    std::deque<std::function<void()>> scripts_;
    int nestedDepth_ = 0;
    int held_ = 0;
};
