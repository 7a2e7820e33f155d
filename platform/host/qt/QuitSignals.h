#pragma once

#include <memory>

class QSocketNotifier;

// SIGTERM (the session ending) and SIGINT quit the application as its Quit
// item does, so the main window saves the settings on its way out. The
// handler only writes a byte to a socket; Qt's loop reads it and quits as one
// framework event. One at a time; the previous handlers come back when it goes.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};
