// The services where both buses hang at start and come back later: nothing
// waits for them meanwhile, and what needs them comes in once they answer.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/LinuxServices.h"
#include "platform/services/PowerManager.h"
#include "platform/services/Shell.h"
#include "platform/services/WakeNotifier.h"
#include "tests/host/fixtures/LateBus.h"
#include "tests/host/fixtures/MockBus.h"
#include "tests/host/linux/TestSupport.h"

namespace {
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// The user's buses: stand-ins that answer nothing until told, in front of
// the logind mock's buses.
struct LateWorld {
    LogindMockBus real;
    LateBus system{real.systemBus().address()};
    LateBus session{real.sessionBus().address()};
    LateWorld()
    {
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
    }
};

LateWorld& world()
{
    return SharedFixture<LateWorld>::get();
}

TEST(LateBusTest, NothingWaitsForABusThatHasNotAnswered)
{
    testing::internal::CaptureStderr();
    QElapsedTimer clock;
    clock.start();
    Buses buses;
    LinuxServices services(buses);
    const qint64 made = clock.elapsed();
    const bool valid = services.wake().valid();
    clock.restart();
    const int sleepOutcome = services.shell().runToEnd(kSleepNow);
    const qint64 slept = clock.elapsed();
    auto keepAwake = services.shell().startBackground(kNoIdle);
    services.power().UpdateSystemActivity(1);
    const int minutes = services.power().MinutesToSleep();
    // The word on each bus comes after Bus::kLateNotice.
    eventually([&] { return clock.elapsed() > std::chrono::milliseconds(Bus::kLateNotice).count() + 300; }, 6000);
    const bool keptAwake = keepAwake->IsRunning();
    const std::string said = testing::internal::GetCapturedStderr();

    EXPECT_GE(world().system.connections(), 1);
    EXPECT_GE(world().session.connections(), 1);
    EXPECT_LT(made, Bus::kStartWait.count() + 300) << "the services waited for the buses";
    EXPECT_TRUE(valid) << "logind may come with the system bus";
    EXPECT_LT(slept, 100) << "Sleep Now waited for a bus that has not answered";
    EXPECT_EQ(mentions(said, "logind did not suspend: the system bus has not answered"), 1) << said;
    EXPECT_EQ(sleepOutcome, kShellFailed) << "a call that was never sent cannot put the machine to sleep later";
    EXPECT_TRUE(keptAwake) << "keeping awake waits for the bus, running";
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(mentions(said, "the system bus has not answered after"), 1) << said;
    EXPECT_EQ(mentions(said, "the session bus has not answered after"), 1) << said;
    EXPECT_TRUE(world().real.logind()->methodCalls("Suspend").isEmpty());
}

// Qt makes its default session connection once, on the first request, and
// a request to a bus that has not answered waits without end; settling takes
// that connection first, under Qt's own name for it, standing for no bus.
// Qt's own users (its platform theme, the accessibility bridge, its tray
// icon's choice of kind) then go on at once without a bus, while the Bus
// connects on a connection of its own once the bus answers. Should Qt name
// its default connection otherwise, sessionBus() below waits for the silent
// bus and the test fails by its timeout.
TEST(LateBusTest, QtsDefaultSessionConnectionIsSettledAsNoneAndTheBusStillComesIn)
{
    Buses buses;
    QElapsedTimer clock;
    clock.start();
    buses.settleForQt();
    EXPECT_LT(clock.elapsed(), Bus::kStartWait.count() + 200);
    clock.restart();
    const QDBusConnection qts = QDBusConnection::sessionBus();
    EXPECT_LT(clock.elapsed(), 100) << "Qt's own user waited for the bus";
    EXPECT_EQ(qts.name(), QStringLiteral("qt_default_session_bus")) << "Qt's name for its default connection";
    EXPECT_FALSE(qts.isConnected());
    buses.settleForQt();  // once settled, nothing is decided anew
    EXPECT_EQ(QDBusConnection::sessionBus().name(), qts.name());

    world().session.answer();
    ASSERT_TRUE(eventually([&] { return buses.session.connection().has_value(); }));
    EXPECT_TRUE(buses.session.connection()->isConnected());
    EXPECT_NE(buses.session.connection()->name(), qts.name());
    EXPECT_FALSE(QDBusConnection::sessionBus().isConnected()) << "Qt keeps its default for the run";
}

TEST(LateBusTest, WhatNeedsABusComesInWhenItAnswers)
{
    DBusMock& logind = *world().real.logind();
    logind.updateProperties(kManager, {{"IdleAction", "suspend"}, {"IdleActionUSec", qulonglong(7 * 60'000'000)}});
    Buses buses;
    LinuxServices services(buses);
    int wakes = 0;
    services.wake().onWake([&] { ++wakes; });
    auto keepAwake = services.shell().startBackground(kNoIdle);
    ASSERT_EQ(services.power().MinutesToSleep(), 0);

    world().system.answer();
    world().session.answer();

    EXPECT_TRUE(eventually([&] { return services.power().MinutesToSleep() == 7; })) << "logind's idle action";
    EXPECT_TRUE(eventually([&] { return logind.methodCalls("Inhibit").size() == 1; })) << "the idle inhibitor";
    EXPECT_TRUE(keepAwake->IsRunning());
    // Once the bus's answer has been handed out, a round trip on it puts the
    // wake notifier's subscription before the wake.
    ASSERT_TRUE(eventually([&] { return buses.system.connection().has_value(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(buses.system.hasOwner(QStringLiteral("org.freedesktop.login1")));
    logind.emitSignal(kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"), {false});
    EXPECT_TRUE(eventually([&] { return wakes == 1; })) << "the wake after the bus came";
}
TEST(LateBusTest, KeepAwakeRunsClosedBeforeTheBusesAnswerLeaveNothingWaiting)
{
    DBusMock& logind = *world().real.logind();
    Buses buses;
    LinuxServices services(buses);
    const std::size_t system = buses.system.waiting();
    const std::size_t session = buses.session.waiting();
    for (int run = 0; run < 50; ++run)
        services.shell().startBackground(kNoIdle)->Close();
    EXPECT_EQ(buses.system.waiting(), system) << "closed runs still wait for the system bus";
    EXPECT_EQ(buses.session.waiting(), session) << "closed runs still wait for the session bus";
    auto open = services.shell().startBackground(kNoIdle);
    EXPECT_EQ(buses.system.waiting(), system + 1);

    world().system.answer();
    world().session.answer();
    EXPECT_TRUE(eventually([&] { return logind.methodCalls("Inhibit").size() == 1; })) << "the open run's inhibitor";
    eventually([] { return false; }, 300);
    EXPECT_EQ(logind.methodCalls("Inhibit").size(), 1) << "a closed run asked logind";
    EXPECT_TRUE(open->IsRunning());
}
}  // namespace

int main(int argc, char** argv)
{
    unsetenv("DISPLAY");
    unsetenv("XDG_SESSION_ID");
    return runHostTests(argc, argv, new SharedFixture<LateWorld>());
}
