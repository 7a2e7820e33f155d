#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "platform/framework/EventLoop.h"

class QDialog;

// The framework's event loop on Qt's: each scheduled call is a one-shot
// QTimer whose firing is one framework event; a modal window, a message box
// and a command's wait for the system run a nested QEventLoop until they go.
// quit() ends every loop, the nested ones too. The program ends only through
// quit(), never because its last window was hidden.
//
// The QTimers are kept and reused: a call that fires or is cancelled frees
// its timer for the next schedule(), so a model timer that re-arms itself
// (the monitoring pass) keeps one Qt timer, and a pass allocates nothing.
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
    // Shows the dialog application-modal and runs a nested loop until it is
    // finished or quit() is called; after quit() it shows nothing.
    void runDialog(QDialog& dialog);
    // The wait of a command that runs to its end while the windows keep
    // working (the lock's wait for the screen locker): a nested loop that
    // `arrange` wires to end, and quit() ends too; after quit() it does not
    // start. The user's input acts meanwhile (a quit by key, menu or tray ends
    // the wait at once), and the program's scheduled calls are held (hold()).
    // A modal window opened meanwhile runs its loop inside this one, so the
    // wait ends once it has closed.
    void runCommandWait(const std::function<void(QEventLoop&)>& arrange);

    // Scheduled calls that have not fired yet.
    std::size_t pending() const;
    // Qt timers made so far: as many as calls were ever pending at once.
    std::size_t timerCount() const { return slots_.size(); }

    // While held (hold() more often than release()), scheduled calls that
    // come due wait; once released, they run in order, each as an event of
    // its own after the one that released them; after quit() they stay held.
    // A command's wait holds them.
    void hold();
    void release();

private:
    // A Qt timer and the call it serves now; id 0 while it is free.
    struct Slot {
        QTimer timer;
        TimerId id = 0;
        std::function<void()> fire;
    };
    Slot* find(TimerId id) const;
    void fire(Slot& slot);
    // Runs a nested loop that `arrange` has wired to end (and quit() ends).
    void runNested(const std::function<void(QEventLoop&)>& arrange,
                   QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

    std::vector<std::unique_ptr<Slot>> slots_;  // few: a linear search is cheapest
    TimerId nextId_ = 1;
    bool quitting_ = false;
    int held_ = 0;
    std::vector<TimerId> deferred_;
    // The loops running now: run()'s and the nested ones.
    std::vector<QPointer<QEventLoop>> loops_;
};
