#include "platform/host/linux/LinuxShell.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <cstdlib>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/ChildProcess.h"
#include "platform/host/linux/IdleInhibitor.h"
#include "platform/host/linux/Logind.h"
#include "platform/host/linux/SessionLockWatch.h"

namespace {
const std::string kSleepNow = "/usr/bin/pmset sleepnow";
const std::string kFinderSleep = "/usr/bin/osascript -e 'tell application \"Finder\" to sleep'";
const std::string kLockScreen =
    "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";
const std::string kNoIdle = "/usr/bin/pmset noidle";
const QString kAutoSession = QStringLiteral("/org/freedesktop/login1/session/auto");

std::vector<std::string> underShell(const std::string& line)
{
    return {"/bin/sh", "-c", line};
}

bool failed(const QDBusMessage& reply)
{
    return reply.type() != QDBusMessage::ReplyMessage;
}

bool logindAbsent(const QDBusMessage& reply)
{
    return failed(reply) && logind::absent(QDBusError(reply));
}

QString objectPath(const QDBusMessage& reply)
{
    return reply.arguments().value(0).value<QDBusObjectPath>().path();
}

// The error code of a command run as a child: its exit status; one that
// could not be started failed.
int childOutcome(int status)
{
    return status < 0 ? kShellFailed : status;
}
}  // namespace

LinuxShell::LinuxShell(Buses& buses) : LinuxShell(buses, Fallbacks{}) {}

LinuxShell::LinuxShell(Buses& buses, Fallbacks fallbacks)
    : buses_(buses), fallbacks_(std::move(fallbacks)), inhibitNotice_(std::make_shared<OnceNotice>()),
      lateReplies_(std::make_unique<QObject>())
{
}

// One logind call, waited for within the bus's bound.
QDBusMessage LinuxShell::callLogind(const QString& path, const QString& interface, const QString& method,
                                    const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(logind::kService, path, interface, method);
    call.setArguments(arguments);
    return askLogind(call);
}

QDBusMessage LinuxShell::askLogind(const QDBusMessage& call)
{
    return askLogindHearingLate(call, {});
}

// With `late`, a call that goes unanswered within the bound is still listened
// to, and `late` gets its reply whenever it comes.
QDBusMessage LinuxShell::askLogindHearingLate(const QDBusMessage& call,
                                              std::function<void(const QDBusMessage&)> late)
{
    lastUnanswered_ = false;
    if (logindStalled_)
        return call.createErrorReply(QDBusError::NoReply, QStringLiteral("logind did not answer"));
    QDBusMessage reply =
        buses_.system.call(call, Bus::kCallBound, lateReplies_.get(), std::move(late));
    const QDBusError::ErrorType error = QDBusError(reply).type();
    logindStalled_ = error == QDBusError::NoReply || error == QDBusError::Timeout;
    // Without a connection the bus had not answered and the call went
    // nowhere; with one, it was sent, and logind may yet carry it out.
    lastUnanswered_ = logindStalled_ && buses_.system.connection().has_value();
    return reply;
}

// The object of the session with this id; empty when logind knows none.
QString LinuxShell::sessionObject(const QString& id)
{
    if (id.isEmpty())
        return {};
    const QDBusMessage reply = callLogind(logind::kPath, logind::kManager, QStringLiteral("GetSession"), {id});
    return failed(reply) ? QString() : objectPath(reply);
}

void LinuxShell::setNestedWait(NestedWait wait)
{
    wait_ = wait ? std::move(wait) : NestedWait(waitInOwnLoop);
}

int LinuxShell::runToEnd(const std::string& commandLine, LateAnswer late)
{
    logindStalled_ = false;
    if (commandLine == kSleepNow || commandLine == kFinderSleep)
        return suspend(std::move(late));
    if (commandLine == kLockScreen)
        return lockSession();
    return childOutcome(runChildToEnd(underShell(commandLine)));
}

std::unique_ptr<BackgroundRun> LinuxShell::startBackground(const std::string& commandLine)
{
    if (commandLine == kNoIdle)
        return std::make_unique<IdleInhibitor>(buses_, inhibitNotice_);

    class ChildRun : public BackgroundRun {
    public:
        explicit ChildRun(const std::string& line) : child_(underShell(line)) {}
        bool IsRunning() const override { return child_.running(); }
        void Close() override { child_.end(); }

    private:
        mutable BackgroundChild child_;
    };
    return std::make_unique<ChildRun>(commandLine);
}

int LinuxShell::suspend(LateAnswer late)
{
    QDBusMessage call = QDBusMessage::createMethodCall(logind::kService, logind::kPath, logind::kManager,
                                                       QStringLiteral("Suspend"));
    call << false;
    // logind's answer after the bound: an error is its refusal (a polkit
    // check on a loaded machine, a block inhibitor); a connection lost
    // meanwhile tells nothing.
    auto hearLate = [this, late = std::move(late)](const QDBusMessage& reply) {
        if (!failed(reply)) {
            if (late)
                late(kShellDone);
            return;
        }
        const QDBusError::ErrorType error = QDBusError(reply).type();
        if (error == QDBusError::NoReply || error == QDBusError::Disconnected || error == QDBusError::Timeout)
            return;
        suspendNotice_.say("logind did not suspend: " + reply.errorMessage().toStdString());
        if (late)
            late(kShellFailed);
    };
    QDBusMessage reply = askLogindHearingLate(call, std::move(hearLate));
    if (logindAbsent(reply)) {
        suspendNotice_.say("no logind on the system bus: sleeping with " + fallbacks_.suspend.front());
        return childOutcome(runChildToEnd(fallbacks_.suspend));
    }
    if (!failed(reply))
        return kShellDone;
    if (lastUnanswered_) {
        // The call is on its way, in the bus or in logind's queue, and may
        // still be carried out.
        suspendUnansweredNotice_.say("logind has not answered yet: the machine may still sleep");
        return kShellNoAnswer;
    }
    suspendNotice_.say("logind did not suspend: " + reply.errorMessage().toStdString());
    return kShellFailed;
}

int LinuxShell::lockSession()
{
    QDBusMessage reply = callLogind(logind::kPath, logind::kManager, QStringLiteral("GetSessionByPID"),
                                    {uint(getpid())});
    if (logindAbsent(reply)) {
        lockNotice_.say("no logind on the system bus: locking with " + fallbacks_.lock.front());
        return childOutcome(runChildToEnd(fallbacks_.lock));
    }
    QString session;        // the object of the session asked to lock
    bool mayLock = false;  // a lock request went unanswered: logind may still carry it out
    if (!failed(reply)) {
        session = objectPath(reply);
        reply = callLogind(session, logind::kSession, QStringLiteral("Lock"));
        mayLock = lastUnanswered_;
    }
    const char* sessionId = std::getenv("XDG_SESSION_ID");
    if (failed(reply) && sessionId && *sessionId) {
        reply = callLogind(logind::kPath, logind::kManager, QStringLiteral("LockSession"),
                           {QString::fromLocal8Bit(sessionId)});
        mayLock = mayLock || lastUnanswered_;
        session = sessionObject(QString::fromLocal8Bit(sessionId));
    }
    if (failed(reply)) {
        reply = callLogind(kAutoSession, logind::kSession, QStringLiteral("Lock"));
        mayLock = mayLock || lastUnanswered_;
        // logind's signals name the session itself, never its "auto" alias.
        session = sessionObject(
            logind::propertyValue(askLogind(logind::sessionPropertyGet(kAutoSession, QStringLiteral("Id")))).toString());
        if (session.isEmpty())
            session = kAutoSession;
    }
    if (failed(reply)) {
        lockNotice_.say("logind did not lock this session: " + reply.errorMessage().toStdString());
        return mayLock ? kShellNoAnswer : kShellFailed;
    }
    waitUntilLocked(session);
    return kShellDone;
}

void LinuxShell::waitUntilLocked(const QString& session)
{
    SessionLockWatch watch(buses_.system, session);
    watch.waitUntilLocked(kLockWait, wait_);
}
