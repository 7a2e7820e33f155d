/*
 * Tests the Linux shell service against a mocked logind on the test D-Bus buses. Known sleep lines
 * become a logind Suspend whose reply, on time or late, sets the line's error code and its
 * notices. The lock line locks only the program's own session and waits for its LockedHint. The
 * keep-awake line holds an idle inhibitor until it is closed, destroyed or its program is killed.
 * Each ShellTest builds a LinuxShell whose fallbacks only append to a scratch file, so an empty
 * "fallbacks" record proves logind handled the line; without logind, the fallbacks' exit status
 * becomes the line's error code.
 */
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdlib>

#include "platform/host/linux/Bus.h"
#include "platform/host/linux/LinuxShell.h"
#include "tests/host/linux/LogindTestBus.h"

namespace {
// Object path of logind's Manager, where ListInhibitors, the shell's Manager calls and the mock's
// AddSession are addressed.
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");

// Each idle inhibitor logind holds: (what, who, why, mode).
QList<QStringList> inhibitors(DBusMock& logind)
{
    // The reply's first argument is an array of (ssssuu) structures, demarshalled by hand below.
    QDBusMessage reply = logind.call(kManagerPath, QStringLiteral("org.freedesktop.login1.Manager"),
                                     QStringLiteral("ListInhibitors"));
    QList<QStringList> result;
    const QDBusArgument list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    // An empty array leaves the loop at once and yields an empty list.
    while (!list.atEnd()) {
        QString what, who, why, mode;
        // uid and pid must still be read to move past each structure, but only the four strings
        // are kept.
        uint uid = 0, pid = 0;
        list.beginStructure();
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        result << QStringList{what, who, why, mode};
    }
    list.endArray();
    return result;
}

// True once this call reaps the process or signal 0 can no longer reach it; reaping comes first
// because a zombie child still accepts kill(pid, 0).
bool gone(pid_t pid)
{
    return waitpid(pid, nullptr, WNOHANG) == pid || kill(pid, 0) != 0;
}

// Member order matters: scratch is built before shell, whose recording fallbacks take their file
// path from it.
class ShellTest : public LogindTest {
protected:
    Scratch scratch;
    LinuxShell shell{testBuses(), recordingFallbacks(scratch)};
};

// --- sleep ---

class SleepLineTest : public ShellTest, public testing::WithParamInterface<std::string> {};

TEST_P(SleepLineTest, SuspendsThroughLogindAndWaitsForIt)
{
    // runToEnd blocks until the line has finished, so the mock's record is complete when it is
    // checked.
    shell.runToEnd(GetParam());

    // Exactly one Suspend call, with its single boolean argument false.
    EXPECT_EQ(logind().methodCalls("Suspend"), (QList<QVariantList>{{false}}));
    // An empty record means no fallback ran.
    EXPECT_EQ(scratch.read("fallbacks"), "");
}

// Both known sleep lines must take the same logind path; the lambda names the two instances by
// their index.
INSTANTIATE_TEST_SUITE_P(SleepLines, SleepLineTest, testing::Values(kSleepNow, kFinderSleep),
                         [](const auto& info) { return info.index == 0 ? "PmsetSleepnow" : "FinderSleep"; });

// What logind's reply to Suspend makes of the line: done on an answer, failed
// on an error reply (it will not sleep), unanswered when the call was sent
// and no reply came within the bound (logind may still carry it out).
struct SuspendReplyCase {
    const char* name;
    // Python run by the mock in place of its Suspend.
    const char* body;  // of the mock's Suspend; empty: the template's own
    // The error code runToEnd must return.
    int errorCode;
    const char* notice;  // said on standard error; empty: nothing
};
// Makes gtest print the case's name rather than its raw bytes.
void PrintTo(const SuspendReplyCase& c, std::ostream* out) { *out << c.name; }

class SuspendReplyTest : public ShellTest, public testing::WithParamInterface<SuspendReplyCase> {};

TEST_P(SuspendReplyTest, TheLinesErrorCodeFollowsLogindsReply)
{
    const SuspendReplyCase& c = GetParam();
    // Only a non-empty body replaces the mock's Suspend, so the Answered case keeps the template's
    // own method.
    if (*c.body)
        logind().addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Suspend"),
                           QStringLiteral("b"), QString(), QString::fromLatin1(c.body));
    // Capture starts before the run so any notice the line prints is caught; GetCapturedStderr
    // below ends it.
    testing::internal::CaptureStderr();

    const int errorCode = shell.runToEnd(kSleepNow);

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errorCode, c.errorCode);
    EXPECT_EQ(logind().methodCalls("Suspend"), (QList<QVariantList>{{false}}));
    // A notice must appear on exactly one line, so a missing or repeated notice fails.
    if (*c.notice) {
        EXPECT_EQ(mentions(said, c.notice), 1) << said;
    } else {
        EXPECT_EQ(said, "");
    }
    EXPECT_EQ(scratch.read("fallbacks"), "");
}

// The NotAnsweredInTime body sleeps 3 s, which must outlast the call bound for the line to end
// with kShellNoAnswer while Suspend still counts as sent once.
INSTANTIATE_TEST_SUITE_P(
    Replies, SuspendReplyTest,
    testing::Values(
        SuspendReplyCase{"Answered", "", kShellDone, ""},
        SuspendReplyCase{"DeniedByABlockInhibitor",
                         "raise dbus.exceptions.DBusException('Operation denied due to active block inhibitor', "
                         "name='org.freedesktop.DBus.Error.AccessDenied')",
                         kShellFailed, "logind did not suspend: Operation denied due to active block inhibitor"},
        SuspendReplyCase{"AnotherSleepInProgress",
                         "raise dbus.exceptions.DBusException('There is already a shutdown or sleep operation in "
                         "progress', name='org.freedesktop.login1.OperationInProgress')",
                         kShellFailed, "logind did not suspend: There is already"},
        SuspendReplyCase{"NotAnsweredInTime", "__import__('time').sleep(3)", kShellNoAnswer,
                         "logind has not answered yet: the machine may still sleep"}),
    [](const auto& info) { return std::string(info.param.name); });

// logind's reply may come after the bound: the line is then unanswered, and
// the reply is still heard, whenever it comes. An error is a refusal all the
// same, said as one and handed on; a success is handed on and says nothing.
struct LateReplyCase {
    const char* name;
    const char* body;  // of the mock's Suspend
    // The code passed to the late-reply callback when the reply finally arrives.
    int lateErrorCode;
    const char* notice;  // said on standard error when it comes; empty: nothing
};
void PrintTo(const LateReplyCase& c, std::ostream* out) { *out << c.name; }

class LateReplyTest : public ShellTest, public testing::WithParamInterface<LateReplyCase> {};

TEST_P(LateReplyTest, AReplyAfterTheBoundIsHeardAndARefusalSaid)
{
    const LateReplyCase& c = GetParam();
    logind().addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Suspend"),
                       QStringLiteral("b"), QString(), QString::fromLatin1(c.body));
    testing::internal::CaptureStderr();
    std::vector<int> heard;

    // The second argument receives the error code of a reply that arrives after the bound; every
    // such call is recorded in heard.
    const int errorCode = shell.runToEnd(kSleepNow, [&](int lateErrorCode) { heard.push_back(lateErrorCode); });
    // Qt events are processed for up to 10 s so the 1.5 s late reply can reach the callback.
    const bool answered = eventually([&] { return !heard.empty(); }, 10000);
    // Another 300 ms of processing would catch a second callback, which the single-element
    // comparison below rejects.
    eventually([] { return false; }, 300);  // nothing more comes

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errorCode, kShellNoAnswer);
    ASSERT_TRUE(answered) << "the reply after the bound was not heard";
    EXPECT_EQ(heard, std::vector<int>{c.lateErrorCode});
    // The unanswered notice is said once at the bound, whatever the late reply turns out to be.
    EXPECT_EQ(mentions(said, "logind has not answered yet: the machine may still sleep"), 1) << said;
    if (*c.notice) {
        EXPECT_EQ(mentions(said, c.notice), 1) << said;
    } else {
        // A late success must not be said as a refusal.
        EXPECT_EQ(mentions(said, "logind did not suspend"), 0) << said;
    }
    EXPECT_EQ(logind().methodCalls("Suspend"), (QList<QVariantList>{{false}}));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, LateReplyTest,
    testing::Values(
        LateReplyCase{"RefusedAfterTheBound",
                      "__import__('time').sleep(1.5); raise dbus.exceptions.DBusException('Operation denied due to "
                      "active block inhibitor', name='org.freedesktop.DBus.Error.AccessDenied')",
                      kShellFailed, "logind did not suspend: Operation denied due to active block inhibitor"},
        LateReplyCase{"DoneAfterTheBound", "__import__('time').sleep(1.5)", kShellDone, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- lock ---

const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

// For example, "c5" gives /org/freedesktop/login1/session/c5.
QString sessionPath(const QString& id)
{
    return QStringLiteral("/org/freedesktop/login1/session/") + id;
}

class LockFixture : public ShellTest {
protected:
    // XDG_SESSION_ID is process-wide, so it is cleared after each test; otherwise a later case
    // would inherit it.
    void TearDown() override { unsetenv("XDG_SESSION_ID"); }
    void addSession(const QString& id)
    {
        // Arguments for the mock's AddSession: session id, seat, uid, user name and a boolean
        // flag.
        logind().call(kManagerPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("AddSession"),
                      {id, QStringLiteral("seat0"), uint(1000), QStringLiteral("user"), true});
    }
    void addSessionForOurPid(const QString& id)
    {
        addSession(id);
        // GetSessionByPID is replaced to answer this session's path for any pid, so logind knows
        // the session of our process.
        logind().addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("GetSessionByPID"),
                           QStringLiteral("u"), QStringLiteral("o"),
                           QStringLiteral("ret = dbus.ObjectPath('%1')").arg(sessionPath(id)));
    }
    // What a screen locker does once the screen is covered.
    void reportLocked(const QString& id)
    {
        // Sets LockedHint on that session's object, the property the lock line watches to end its
        // wait.
        logind().updateProperties(kSessionInterface, {{QStringLiteral("LockedHint"), true}}, sessionPath(id));
    }
    // Runs the lock line; how long it took, in milliseconds.
    qint64 lock()
    {
        // Wall-clock time around runToEnd, in milliseconds.
        QElapsedTimer took;
        took.start();
        shell.runToEnd(kLockScreen);
        return took.elapsed();
    }
};

struct LockCase {
    const char* name;
    bool sessionForOurPid;     // logind knows the session of our process
    const char* sessionId;     // $XDG_SESSION_ID, or none
    QString lockedPath;        // the session object whose Lock is called, if any
    QVariantList lockSession;  // the argument of Manager.LockSession, if called
    QString ownSession;        // the session logind takes for ours
};
void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class LockTest : public LockFixture, public testing::WithParamInterface<LockCase> {};

TEST_P(LockTest, LocksOnlyTheProgramsOwnSessionAndWatchesIt)
{
    const LockCase& c = GetParam();
    // The same three sessions exist in every case; only c5 may be tied to our pid.
    addSession(QStringLiteral("c7"));
    addSession(QStringLiteral("auto"));
    if (c.sessionForOurPid)
        addSessionForOurPid(QStringLiteral("c5"));
    else
        addSession(QStringLiteral("c5"));
    // A null sessionId leaves XDG_SESSION_ID unset, as TearDown cleared it.
    if (c.sessionId)
        setenv("XDG_SESSION_ID", c.sessionId, 1);
    // Only our own session is locked already, so only a watch on it ends at once.
    reportLocked(c.ownSession);

    const qint64 took = lock();

    // Each session object's Lock is counted: the expected path once, every other path never.
    for (const QString& session : {QStringLiteral("c5"), QStringLiteral("c7"), QStringLiteral("auto")}) {
        const QString path = sessionPath(session);
        EXPECT_EQ(logind().methodCalls("Lock", path).size(), path == c.lockedPath ? 1 : 0) << path.toStdString();
    }
    // Manager.LockSession is expected only in the case whose session comes from the environment.
    EXPECT_EQ(logind().methodCalls("LockSession"),
              c.lockSession.isEmpty() ? QList<QVariantList>{} : QList<QVariantList>{c.lockSession});
    // LockSessions would lock every session, so it must never be called.
    EXPECT_TRUE(logind().methodCalls("LockSessions").isEmpty());
    EXPECT_EQ(scratch.read("fallbacks"), "");
    // Ending in under half of kLockWait shows the wait watched the own, already-locked session and
    // not another one.
    EXPECT_LT(took, LinuxShell::kLockWait.count() / 2) << "waited for a session other than the one locked";
}

// Traced: with c5 tied to our pid and XDG_SESSION_ID c7, c5's object is locked; with no pid
// session, c7 from the environment goes through LockSession; with neither, the session named
// "auto" is locked through its object.
INSTANTIATE_TEST_SUITE_P(
    Sessions, LockTest,
    testing::Values(LockCase{"SessionOfOurPid", true, "c7", sessionPath("c5"), {}, "c5"},
                    LockCase{"SessionIdFromEnvironment", false, "c7", {}, {QStringLiteral("c7")}, "c7"},
                    LockCase{"CallersSessionByLogindsAutoName", false, nullptr, sessionPath("auto"), {}, "auto"}),
    [](const auto& info) { return std::string(info.param.name); });

// The lock line ends once the session reports itself locked, and at the
// latest after kLockWait, waiting in the host's nested loop.
struct LockWaitCase {
    const char* name;
    bool lockedBefore;
    int lockerAnswersAfterMs;  // when the stand-in locker reports the lock; -1: no locker
    // Bounds for the lock line's total time, in milliseconds.
    qint64 atLeastMs, atMostMs;
    int waits;  // waits run in the host's nested loop
    int hostEndsWaitAfterMs = -1;  // the host's loop ends the wait (a quit); -1: never
};
void PrintTo(const LockWaitCase& c, std::ostream* out) { *out << c.name; }

class LockWaitTest : public LockFixture, public testing::WithParamInterface<LockWaitCase> {};

TEST_P(LockWaitTest, EndsWhenTheSessionIsLockedOrAfterTheBoundedWait)
{
    const LockWaitCase& c = GetParam();
    addSessionForOurPid(QStringLiteral("c5"));
    if (c.lockedBefore)
        reportLocked(QStringLiteral("c5"));
    int waits = 0, ended = 0;
    bool waitingWhenLocked = false;
    // setNestedWait replaces how the shell waits: arrange installs the shell's own end conditions
    // on the loop, while waits and ended count entries and exits.
    shell.setNestedWait([&](const std::function<void(QEventLoop&)>& arrange) {
        ++waits;
        waitInOwnLoop([&](QEventLoop& loop) {
            arrange(loop);
            // A timer can quit the loop early, as a host ending its nested loop would.
            if (c.hostEndsWaitAfterMs >= 0)
                QTimer::singleShot(c.hostEndsWaitAfterMs, &loop, &QEventLoop::quit);
        });
        ++ended;
    });
    if (c.lockerAnswersAfterMs >= 0)
        QTimer::singleShot(c.lockerAnswersAfterMs, [&] {
            // True only if a wait has begun and not yet ended, meaning the lock report reached the
            // shell inside its nested loop.
            waitingWhenLocked = waits > ended;
            reportLocked(QStringLiteral("c5"));
        });

    const qint64 took = lock();

    // Lock is called exactly once, even when the session was already locked.
    EXPECT_EQ(logind().methodCalls("Lock", sessionPath(QStringLiteral("c5"))).size(), 1);
    EXPECT_GE(took, c.atLeastMs);
    EXPECT_LE(took, c.atMostMs);
    // Entries and exits must match, so every wait that began also returned.
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(ended, c.waits);
    if (c.lockerAnswersAfterMs >= 0) {
        EXPECT_TRUE(waitingWhenLocked) << "the locker answered outside the host's nested loop";
    }
}

// LockerAnswersLater: locked at 300 ms, ending in 300–1500 ms after one wait. NoLocker: the full
// kLockWait, within −50/+1000 ms. AlreadyLocked: no nested wait, under 300 ms. QuitDuringTheWait:
// the host's quit at 300 ms ends the one wait within 300–1000 ms.
INSTANTIATE_TEST_SUITE_P(
    Lockers, LockWaitTest,
    testing::Values(LockWaitCase{"LockerAnswersLater", false, 300, 300, 1500, 1},
                    LockWaitCase{"NoLocker", false, -1, LinuxShell::kLockWait.count() - 50,
                                 LinuxShell::kLockWait.count() + 1000, 1},
                    LockWaitCase{"AlreadyLocked", true, -1, 0, 300, 0},
                    LockWaitCase{"QuitDuringTheWait", false, -1, 300, 1000, 1, 300}),
    [](const auto& info) { return std::string(info.param.name); });

// --- a stalled logind ---

// A logind that takes seconds over each call holds a command up for one
// call's bound, however many calls the command would make, and it is said.
struct StalledCase {
    const char* name;
    std::string line;
    // Also the Manager method the mock replaces, with in and out as its D-Bus signatures.
    const char* method;  // the command's first call
    const char* in;
    const char* out;
    const char* notice;
    int errorCode;  // kShellNoAnswer where the call left unanswered may still act
};
void PrintTo(const StalledCase& c, std::ostream* out) { *out << c.name; }

class StalledLogindTest : public LockFixture, public testing::WithParamInterface<StalledCase> {};

TEST_P(StalledLogindTest, HoldsTheCommandUpForOneCallsBound)
{
    const StalledCase& c = GetParam();
    setenv("XDG_SESSION_ID", "c7", 1);  // a lock would go on to LockSession and GetSession
    // The replaced method sleeps 3 s, so the command's first call outlasts Bus::kCallBound.
    logind().addMethod(QStringLiteral("org.freedesktop.login1.Manager"), QString::fromLatin1(c.method),
                       QString::fromLatin1(c.in), QString::fromLatin1(c.out), QStringLiteral("__import__('time').sleep(3)"));
    testing::internal::CaptureStderr();
    QElapsedTimer timer;
    timer.start();

    const int errorCode = shell.runToEnd(c.line);

    const qint64 took = timer.elapsed();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errorCode, c.errorCode);
    // Between kCallBound − 50 and kCallBound + 500 ms means one bounded call; a lock that also
    // waited on LockSession and GetSession would take about twice the bound or more.
    EXPECT_GE(took, Bus::kCallBound.count() - 50);
    EXPECT_LT(took, Bus::kCallBound.count() + 500) << "more than one call waited for the stalled logind";
    EXPECT_EQ(mentions(said, c.notice), 1) << said;
    EXPECT_EQ(scratch.read("fallbacks"), "");
}

// Sleep may still happen after an unanswered Suspend, hence kShellNoAnswer; the lock never reached
// a lock request, hence kShellFailed.
INSTANTIATE_TEST_SUITE_P(
    Commands, StalledLogindTest,
    testing::Values(StalledCase{"SleepNow", kSleepNow, "Suspend", "b", "",
                                "logind has not answered yet: the machine may still sleep", kShellNoAnswer},
                    // Only the session's lookup went out: no lock was asked for.
                    StalledCase{"Lock", kLockScreen, "GetSessionByPID", "u", "o", "logind did not lock this session",
                                kShellFailed}),
    [](const auto& info) { return std::string(info.param.name); });

// --- without logind ---

TEST_F(ShellTest, WithoutLogindRunsTheFallbacksAndSaysSoOnce)
{
    // Takes logind off the system bus, so the shell must fall back.
    testBus().stopLogind();
    expectFallbacksAnnouncedOnce();
}

// Without logind the fallback's exit status is the line's error code, so a
// fallback that fails or cannot start is never taken for a sleep or a lock.
struct FallbackCase {
    const char* name;
    std::vector<std::string> command;
    int errorCode;
};
void PrintTo(const FallbackCase& c, std::ostream* out) { *out << c.name; }

class FallbackOutcomeTest : public LogindTest, public testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackOutcomeTest, TheFallbacksExitStatusIsTheLinesErrorCode)
{
    const FallbackCase& c = GetParam();
    testBus().stopLogind();
    // A shell of its own, with the case's command as both the sleep and the lock fallback in place
    // of the recording ones.
    LinuxShell shell(testBuses(), LinuxShell::Fallbacks{c.command, c.command});
    testing::internal::CaptureStderr();

    const int sleep = shell.runToEnd(kSleepNow);
    const int lock = shell.runToEnd(kLockScreen);

    // Called only to end the capture; the output is not checked.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sleep, c.errorCode);
    EXPECT_EQ(lock, c.errorCode);
}

INSTANTIATE_TEST_SUITE_P(
    Fallbacks, FallbackOutcomeTest,
    testing::Values(FallbackCase{"Succeeds", {"/bin/sh", "-c", "exit 0"}, kShellDone},
                    FallbackCase{"Refuses", {"/bin/sh", "-c", "exit 1"}, 1},
                    FallbackCase{"ExitsWithThree", {"/bin/sh", "-c", "exit 3"}, 3},
                    // As under the shell: 127, a command that was not found.
                    FallbackCase{"CannotStart", {"/nonexistent/slumbrix-no-such-command"}, 127}),
    [](const auto& info) { return std::string(info.param.name); });

// --- keep-awake ---

TEST_F(ShellTest, KeepAwakeHoldsOneIdleInhibitorWithoutAskingLogindAgain)
{
    // startBackground returns the run handle at once; the inhibitor arrives asynchronously, hence
    // the polling.
    auto run = shell.startBackground(kNoIdle);
    EXPECT_TRUE(run->IsRunning());
    ASSERT_TRUE(eventually([&] { return inhibitors(logind()).size() == 1; }));
    // The first two fields are what and who; the fourth, checked next, is the mode.
    EXPECT_EQ(inhibitors(logind()).value(0).mid(0, 2), (QStringList{"idle", "Slumbrix"}));
    EXPECT_EQ(inhibitors(logind()).value(0).value(3), "block");

    // Clearing the record lets the IsRunning polls below be shown to make no further Inhibit call.
    logind().clearCalls();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(run->IsRunning());
    EXPECT_TRUE(logind().methodCalls("Inhibit").isEmpty());
    EXPECT_EQ(inhibitors(logind()).size(), 1);
}

struct EndCase {
    const char* name;
    // Either Close or destroying the handle; after reset the handle is null, so IsRunning is
    // checked only when it remains.
    std::function<void(std::unique_ptr<BackgroundRun>&)> end;
};
void PrintTo(const EndCase& c, std::ostream* out) { *out << c.name; }

class KeepAwakeEndTest : public ShellTest, public testing::WithParamInterface<EndCase> {};

TEST_P(KeepAwakeEndTest, ReleasesTheInhibitor)
{
    auto run = shell.startBackground(kNoIdle);
    ASSERT_TRUE(eventually([&] { return inhibitors(logind()).size() == 1; }));

    GetParam().end(run);

    EXPECT_TRUE(eventually([&] { return inhibitors(logind()).isEmpty(); }));
    if (run) {
        EXPECT_FALSE(run->IsRunning());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ends, KeepAwakeEndTest,
    testing::Values(EndCase{"Close", [](auto& run) { run->Close(); }},
                    EndCase{"Destroyed", [](auto& run) { run.reset(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellTest, KeepAwakeClosedBeforeLogindAnswersHoldsNothing)
{
    auto run = shell.startBackground(kNoIdle);
    // Closed before logind can answer: Inhibit still goes out once, yet no inhibitor may be left
    // held.
    run->Close();

    ASSERT_TRUE(eventually([&] { return logind().methodCalls("Inhibit").size() == 1; }));
    EXPECT_TRUE(eventually([&] { return inhibitors(logind()).isEmpty(); }));
    EXPECT_FALSE(run->IsRunning());
}

TEST_F(ShellTest, KeepAwakeEndsWithAKilledProgram)
{
    TestProcess program({SLUMBRIX_TEST_SHELL, kNoIdle}, true);
    ASSERT_EQ(program.readReport(), "started");
    ASSERT_TRUE(eventually([&] { return inhibitors(logind()).size() == 1; }));

    // The program never releases its inhibitor itself; logind must drop it once the program is
    // gone.
    program.kill();

    EXPECT_TRUE(eventually([&] { return inhibitors(logind()).isEmpty(); }));
}

TEST_F(ShellTest, KeepAwakeAlsoInhibitsGnomesSuspendAndReleasesIt)
{
    // A mock GNOME session manager on the session bus whose Inhibit hands back cookie 42.
    auto gnome = testBus().sessionMock("org.gnome.SessionManager", "/org/gnome/SessionManager",
                                       "org.gnome.SessionManager");
    gnome->addMethod("org.gnome.SessionManager", "Inhibit", "susu", "u", "ret = 42");
    gnome->addMethod("org.gnome.SessionManager", "Uninhibit", "u", "", "");

    auto run = shell.startBackground(kNoIdle);
    ASSERT_TRUE(eventually([&] { return gnome->methodCalls("Inhibit").size() == 1; }));
    const QVariantList inhibit = gnome->methodCalls("Inhibit").value(0);
    EXPECT_EQ(inhibit.value(0).toString().toStdString(), "Slumbrix");
    EXPECT_EQ(inhibit.value(3).toUInt(), 4u);  // suspending the session or computer
    ASSERT_TRUE(eventually([&] { return inhibitors(logind()).size() == 1; }));
    // Lets the shell take in the Inhibit reply and its cookie before Close, so Uninhibit can name
    // it.
    QCoreApplication::processEvents();

    run->Close();

    // Uninhibit must be called exactly once, with the cookie Inhibit returned.
    EXPECT_TRUE(eventually([&] { return gnome->methodCalls("Uninhibit") == QList<QVariantList>{{42u}}; }));
}

TEST_F(ShellTest, KeepAwakeWithoutLogindOrGnomeEndsOnItsOwnAndSaysSoOnce)
{
    testBus().stopLogind();
    testing::internal::CaptureStderr();

    // With neither logind nor GNOME's session manager, each run ends by itself; across both runs
    // the notice appears once.
    auto first = shell.startBackground(kNoIdle);
    const bool firstEnded = eventually([&] { return !first->IsRunning(); });
    auto second = shell.startBackground(kNoIdle);
    const bool secondEnded = eventually([&] { return !second->IsRunning(); });

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(firstEnded);
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(mentions(said, "cannot keep the computer awake"), 1) << said;
}

// --- any other line ---

TEST_F(ShellTest, OtherLinesRunUnderTheShellToTheirEnd)
{
    // A line the shell does not know runs to its end, and its exit status becomes the error code:
    // "exit 4" gives 4.
    const int errorCode = shell.runToEnd("sleep 0.2; echo ran > " + scratch.file("out"));

    EXPECT_EQ(errorCode, 0);
    EXPECT_EQ(shell.runToEnd("exit 4"), 4);
    EXPECT_EQ(scratch.read("out"), "ran\n");
    // An unknown line makes no logind call.
    EXPECT_TRUE(logind().methodCalls("Suspend").isEmpty());
}

TEST_F(ShellTest, BackgroundLineRunsUntilClosed)
{
    // $$ is the shell's pid, and exec keeps it for sleep, so the recorded pid is the process that
    // keeps running.
    auto run = shell.startBackground("echo $$ > " + scratch.file("pid") + "; exec sleep 30");
    ASSERT_TRUE(eventually([&] { return !scratch.read("pid").empty(); }));
    const pid_t pid = std::stoi(scratch.read("pid"));
    EXPECT_TRUE(run->IsRunning());

    run->Close();

    EXPECT_FALSE(run->IsRunning());
    // Signal 0 failing shows Close ended the process and reaped it, since a zombie would still
    // accept the signal.
    EXPECT_NE(kill(pid, 0), 0);
}

TEST_F(ShellTest, BackgroundLineThatEndsIsNotRunning)
{
    auto run = shell.startBackground("exit 3");

    EXPECT_TRUE(eventually([&] { return !run->IsRunning(); }));
}

TEST_F(ShellTest, BackgroundLineDiesWithTheProgram)
{
    prctl(PR_SET_CHILD_SUBREAPER, 1);  // the orphaned line becomes our child
    TestProcess program({SLUMBRIX_TEST_SHELL, "echo $$ > " + scratch.file("pid") + "; exec sleep 30"}, true);
    ASSERT_EQ(program.readReport(), "started");
    ASSERT_TRUE(eventually([&] { return !scratch.read("pid").empty(); }));
    const pid_t line = std::stoi(scratch.read("pid"));

    // The program is killed while the line it started is still running; the line must end with it.
    program.kill();

    // gone reaps the orphaned line, now our child through the subreaper, so a zombie is not taken
    // for a live process.
    EXPECT_TRUE(eventually([&] { return gone(line); }));
}
}  // namespace
