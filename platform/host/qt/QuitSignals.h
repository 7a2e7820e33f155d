#pragma once

#include <QPointer>
#include <QSocketNotifier>

// SIGTERM (the session ending), SIGINT and SIGHUP (its terminal closed) quit
// the application as its Quit item does, so the main window saves the
// settings on its way out; a SIGHUP ignored from the start (under nohup)
// stays ignored. The handler only writes a byte to a socket; Qt's
// loop reads it and quits as one framework event. Make it first thing in main: a signal that comes before
// the loop runs waits in the socket until listen() has been called and the
// loop runs (the application object exists by then), and a quit before the
// program's first event comes after that event. One at a time; the
// previous handlers come back when it goes, unless the program has ended.
class QuitSignals {
public:
    QuitSignals();
    ~QuitSignals();
    // Starts reading the socket in Qt's loop; call once the QApplication exists.
    void listen();
    // The program has quit and saved: from now on, while it tears down and
    // after, these signals are ignored, so a signal repeated during the
    // teardown cannot turn a clean end into a killed one.
    void ignoreFromNowOn();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    bool installed_ = false;
    bool ignoring_ = false;
    QPointer<QSocketNotifier> notifier_;  // a child of the application object
};
