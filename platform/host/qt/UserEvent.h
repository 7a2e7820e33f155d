#pragma once

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/framework/Application.h"

// One event of the host that runs program code: a user's action (userEvent)
// or a call the event loop was asked to make. When it ends, each watcher
// looks at what the program may have changed without telling the host (the
// tray's menu reads the mark that the monitoring pass writes). Watchers run
// after events at any depth (a pass inside a modal window's loop too), but
// not after the events they run themselves.
class ProgramEvent {
public:
    ProgramEvent() = default;
    ~ProgramEvent() {
        if (watching_) return;
        watching_ = true;
        const std::vector<Watcher*> all = watchers_;
        for (Watcher* watcher : all) {
            if (std::find(watchers_.begin(), watchers_.end(), watcher) != watchers_.end()) watcher->look_();
        }
        watching_ = false;
    }
    ProgramEvent(const ProgramEvent&) = delete;
    ProgramEvent& operator=(const ProgramEvent&) = delete;

    // Calls `look` after each event while it lives.
    class Watcher {
    public:
        explicit Watcher(std::function<void()> look) : look_(std::move(look)) { watchers_.push_back(this); }
        ~Watcher() { watchers_.erase(std::find(watchers_.begin(), watchers_.end(), this)); }
        Watcher(const Watcher&) = delete;
        Watcher& operator=(const Watcher&) = delete;

    private:
        friend class ProgramEvent;
        std::function<void()> look_;
    };

private:
    static inline std::vector<Watcher*> watchers_;
    static inline bool watching_ = false;
};

// Runs a user's action (a click, a key, a menu choice) as one framework event:
// windows it closes are destroyed when the outermost event ends.
template <class F>
void userEvent(F&& action) {
    ProgramEvent event;
    Application::EventScope scope;
    std::forward<F>(action)();
}
