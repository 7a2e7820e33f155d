#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantList>

#include "platform/host/linux/NestedWait.h"
#include "platform/host/linux/Notice.h"
#include "platform/services/Shell.h"

struct Buses;

// The program's command lines on Linux. The system lines it knows are carried
// out through systemd-logind on the system bus:
// - "/usr/bin/pmset sleepnow" and the "osascript ... Finder to sleep" line:
//   Manager.Suspend(false), waiting for logind's answer. Without logind the
//   suspend command (systemctl suspend) runs instead. An error reply (such
//   as a block inhibitor's refusal) or a fallback's non-zero exit is a
//   failure; a call sent and not answered in time may still be carried out
//   once logind gets to it, and is told apart (kShellNoAnswer). Its reply is
//   still listened for, without end: an error that comes late is a refusal
//   all the same, said as one and handed to the line's LateAnswer.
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
// Each logind call waits at most Bus::kCallBound; once one has gone
// unanswered, the command's further calls fail at once, so a stalled logind
// holds a command up for one bound, not one for each call. While the system
// bus has not answered, logind counts as not answering (its fallback
// commands would wait on the same bus).
class LinuxShell : public ShellService {
public:
    // The commands used where logind is absent; tests put recorders here.
    struct Fallbacks {
        std::vector<std::string> suspend{"systemctl", "suspend"};
        std::vector<std::string> lock{"loginctl", "lock-session"};
    };

    // How long a lock waits for the screen locker.
    static constexpr std::chrono::milliseconds kLockWait{2000};

    explicit LinuxShell(Buses& buses);
    LinuxShell(Buses& buses, Fallbacks fallbacks);

    // Runs each wait for the screen locker. The windows keep working
    // meanwhile; the host runs it as a nested loop of its event loop, which
    // holds back the program's own scheduled events (they expect the line to
    // have run to its end before they come) and which a quit ends. Without
    // one the wait runs a loop of its own.
    void setNestedWait(NestedWait wait);

    using ShellService::runToEnd;
    int runToEnd(const std::string& commandLine, LateAnswer late) override;
    std::unique_ptr<BackgroundRun> startBackground(const std::string& commandLine) override;

private:
    int suspend(LateAnswer late);
    int lockSession();
    void waitUntilLocked(const QString& session);
    QDBusMessage callLogind(const QString& path, const QString& interface, const QString& method,
                            const QVariantList& arguments = {});
    QDBusMessage askLogind(const QDBusMessage& call);
    QDBusMessage askLogindHearingLate(const QDBusMessage& call, std::function<void(const QDBusMessage&)> late);
    QString sessionObject(const QString& id);

    Buses& buses_;
    Fallbacks fallbacks_;
    bool logindStalled_ = false;  // in the command running now
    bool lastUnanswered_ = false;  // the last call was sent and went unanswered
    OnceNotice suspendNotice_;
    OnceNotice suspendUnansweredNotice_;
    OnceNotice lockNotice_;
    std::shared_ptr<OnceNotice> inhibitNotice_;
    NestedWait wait_ = waitInOwnLoop;
    std::unique_ptr<QObject> lateReplies_;  // the watchers of replies that came late; they go with the shell
};
