#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QString>

#include "platform/host/linux/NestedWait.h"
#include "platform/host/linux/Notice.h"
#include "platform/services/Shell.h"

// The program's command lines on Linux. The system lines it knows are carried
// out through systemd-logind on the system bus:
// - "/usr/bin/pmset sleepnow" and the "osascript ... Finder to sleep" line:
//   Manager.Suspend(false), waiting for logind's answer. Without logind the
//   suspend command (systemctl suspend) runs instead.
// - the "CGSession -suspend" line locks this program's own session and no
//   other (never LockSessions): Session.Lock on the session of our pid
//   (GetSessionByPID), else Manager.LockSession($XDG_SESSION_ID), else Lock on
//   /org/freedesktop/login1/session/auto, logind's name for the caller's
//   session or else the user's display session. The line ends once the
//   session reports itself locked (its LockedHint, set by the screen locker
//   when the screen is covered), or after kLockWait when no locker answers,
//   so that a sleep run next never shows the desktop on wake. Without logind
//   the lock command (loginctl lock-session) runs instead.
// - "/usr/bin/pmset noidle" in the background: an IdleInhibitor.
// Any other line runs under /bin/sh, in the background as a BackgroundChild.
class LinuxShell : public ShellService {
public:
    // The commands used where logind is absent; tests put recorders here.
    struct Fallbacks {
        std::vector<std::string> suspend{"systemctl", "suspend"};
        std::vector<std::string> lock{"loginctl", "lock-session"};
    };

    // How long a lock waits for the screen locker.
    static constexpr std::chrono::milliseconds kLockWait{2000};

    LinuxShell();
    explicit LinuxShell(Fallbacks fallbacks);

    // Runs each wait for the screen locker. The windows keep painting
    // meanwhile; the host runs it as a nested loop of its event loop, which
    // holds back the program's own events (they expect the line to have run
    // to its end before they come) and which a quit ends. Without one the
    // wait runs a loop of its own.
    void setNestedWait(NestedWait wait);

    void runToEnd(const std::string& commandLine) override;
    std::unique_ptr<BackgroundRun> startBackground(const std::string& commandLine) override;

private:
    void suspend();
    void lockSession();
    void waitUntilLocked(const QString& session);

    Fallbacks fallbacks_;
    OnceNotice suspendNotice_;
    OnceNotice lockNotice_;
    std::shared_ptr<OnceNotice> inhibitNotice_;
    NestedWait wait_ = waitInOwnLoop;
};
