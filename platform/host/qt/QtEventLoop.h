#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QPointer>

#include "platform/framework/EventLoop.h"

class QEventLoop;
class QTimer;

// The framework's event loop on Qt's: each scheduled call is a one-shot
// QTimer whose firing is one framework event; a modal window runs a nested
// QEventLoop until it is hidden or closed. The program ends only through
// quit(), never because its last window was hidden.
class QtEventLoop : public EventLoop {
public:
    QtEventLoop();
    ~QtEventLoop() override;
    QtEventLoop(const QtEventLoop&) = delete;
    QtEventLoop& operator=(const QtEventLoop&) = delete;

    TimerId schedule(int milliseconds, std::function<void()> fire) override;
    void cancel(TimerId id) override;
    void run() override;
    void quit() override;
    void runModal(Window& window) override;

    // Scheduled calls that have not fired yet.
    std::size_t pending() const { return timers_.size(); }

    // While held (hold() more often than release()), scheduled calls that
    // come due wait; once released, they run in order, each as an event of
    // its own after the one that released them. A command that runs to its
    // end while the windows keep painting holds them.
    void hold();
    void release();

private:
    void fire(TimerId id);

    struct Scheduled {
        QTimer* timer;
        std::function<void()> fire;
    };
    std::map<TimerId, Scheduled> timers_;
    TimerId nextId_ = 1;
    bool quitting_ = false;
    int held_ = 0;
    std::vector<TimerId> deferred_;
    // The loops running now: run()'s and the nested modal ones.
    std::vector<QPointer<QEventLoop>> loops_;
};
