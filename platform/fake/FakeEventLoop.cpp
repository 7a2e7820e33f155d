/*
 * Runs scheduled calls in virtual time: each is keyed by due time and a rising id, and advance
 * fires them in key order up to the target. runModal, runNested and runCommand run the test's
 * scripts as nested loops. Once quit is called, nothing fires, and held_ stops firing while a
 * command runs.
 */
#include "platform/fake/FakeEventLoop.h"

#include <algorithm>
#include <stdexcept>

#include "platform/framework/Application.h"
#include "platform/framework/Window.h"

EventLoop::TimerId FakeEventLoop::schedule(int milliseconds, std::function<void()> fire) {
    const TimerId id = ++lastId_;
    // A negative delay counts as zero: at nowMs_ 100, schedule(-5, f) is due at 100.
    pending_.emplace(std::make_pair(nowMs_ + std::max(milliseconds, 0), id), std::move(fire));
    return id;
}

void FakeEventLoop::cancel(TimerId id) {
    // The map is keyed by time, so the id is found by a linear scan; an id already fired or
    // cancelled matches nothing.
    auto found = std::find_if(pending_.begin(), pending_.end(), [id](const auto& entry) { return entry.first.second == id; });
    if (found != pending_.end()) pending_.erase(found);
}

void FakeEventLoop::run() { advance(0); }

void FakeEventLoop::quit() { quitCalled_ = true; }

void FakeEventLoop::runModal(Window& window) {
    ++runModalCount_;
    lastModal_ = &window;
    runNested([&window] { return !window.isOpen() || !window.Visible(); },
              "the modal window " + window.classFullName());
}

void FakeEventLoop::whileModal(std::function<void()> script) { scripts_.push_back(std::move(script)); }

namespace {
// Counts up for as long as it lives.
struct Raise {
    int& count;
    explicit Raise(int& c) : count(c) { ++count; }
    ~Raise() { --count; }
};
}  // namespace

void FakeEventLoop::runNested(const std::function<bool()>& gone, const std::string& what) {
    // Returns before taking a script when the thing is already gone or the loop has quit, so no
    // script is used up.
    if (quitCalled_ || gone()) return;
    if (scripts_.empty()) throw std::logic_error(what + " came up with no script to close it (FakeEventLoop::whileModal)");
    std::function<void()> script = std::move(scripts_.front());
    scripts_.pop_front();
    Raise depth(nestedDepth_);
    script();
    if (!quitCalled_ && !gone()) throw std::logic_error(what + " is still up after its script");
}

void FakeEventLoop::runCommand(const std::function<void()>& script) {
    if (quitCalled_) return;
    Raise depth(nestedDepth_);
    Raise hold(held_);
    script();
}

void FakeEventLoop::advance(std::int64_t milliseconds) {
    const std::int64_t target = nowMs_ + std::max<std::int64_t>(milliseconds, 0);
    while (!quitCalled_ && held_ == 0 && !pending_.empty() && pending_.begin()->first.first <= target) {
        auto next = pending_.begin();
        nowMs_ = next->first.first;
        // The call is moved out and erased before it runs, so it can schedule or cancel calls
        // without breaking this loop.
        std::function<void()> fire = std::move(next->second);
        pending_.erase(next);
        Application::EventScope scope;
        fire();
    }
    // Time reaches the target even when calls were held; held calls stay pending with past due
    // times and fire first at the next advance.
    nowMs_ = target;
}
