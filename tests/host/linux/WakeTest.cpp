/*
 * Checks that LogindWake calls its onWake handler when logind's PrepareForSleep signal reports the
 * end of a sleep, using the test logind on the test system bus. Each test registers its handler
 * and waits for the bus to settle before any signal is emitted. The tests cover these cases: a
 * start-of-sleep signal that must not count, an empty handler that stops delivery, a look-alike
 * signal from another peer, and a missing logind, which must leave the object invalid and print
 * one message.
 */
#include "platform/host/linux/LogindWake.h"
#include "tests/host/linux/LogindTestBus.h"

#include <QDBusMessage>

namespace {
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

class WakeTest : public LogindTest {
protected:
    // Emits PrepareForSleep from the test logind with signature "b", one boolean: true as sleep
    // begins, false on waking.
    void prepareForSleep(bool starting)
    {
        logind().emitSignal(kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"), {starting});
    }
};

TEST_F(WakeTest, WakeReachesTheHandlerOnlyAfterSleep)
{
    LogindWake wake(testBuses().system);
    ASSERT_TRUE(wake.valid());
    int wakes = 0;
    wake.onWake([&] { ++wakes; });
    // Without this wait the signal could be emitted before the listen takes hold, and the wake
    // would never be seen.
    ASSERT_TRUE(eventually([] { return testBuses().system.settled(); })) << "the wake is not listened for";

    // The true signal must not count, so after both signals the count is exactly one.
    prepareForSleep(true);
    prepareForSleep(false);

    EXPECT_TRUE(eventually([&] { return wakes == 1; }));
    // A second, late delivery would be handled here and show up as two.
    QCoreApplication::processEvents();
    EXPECT_EQ(wakes, 1);
}

TEST_F(WakeTest, EmptyHandlerStopsDelivery)
{
    LogindWake stopped(testBuses().system);
    int stoppedWakes = 0;
    stopped.onWake([&] { ++stoppedWakes; });
    // Replacing the handler with an empty one must stop calls to the earlier handler.
    stopped.onWake({});
    // The witness proves that the signal did reach listeners, so the stopped handler's zero count
    // means something.
    LogindWake witness(testBuses().system);
    int witnessWakes = 0;
    witness.onWake([&] { ++witnessWakes; });
    ASSERT_TRUE(eventually([] { return testBuses().system.settled(); })) << "the wakes are not listened for";

    prepareForSleep(false);

    ASSERT_TRUE(eventually([&] { return witnessWakes == 1; }));
    EXPECT_EQ(stoppedWakes, 0);
}

// Only logind speaks for logind: a look-alike PrepareForSleep from another
// peer on the system bus is no wake.
TEST_F(WakeTest, ALookAlikeSignalFromAnotherPeerIsNoWake)
{
    LogindWake wake(testBuses().system);
    int wakes = 0;
    wake.onWake([&] { ++wakes; });
    ASSERT_TRUE(eventually([] { return testBuses().system.settled(); })) << "the wake is not listened for";
    QDBusMessage lookAlike = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"), kManager,
                                                        QStringLiteral("PrepareForSleep"));
    lookAlike << false;

    // Sent on the test's own system-bus connection, a peer other than logind, with the same path,
    // interface, member and argument.
    ASSERT_TRUE(testBus().systemBus().connection().send(lookAlike));
    prepareForSleep(false);  // logind's own, after it

    // Waits for at least one wake, then lets pending events run, so a counted look-alike would
    // push the count to two.
    EXPECT_TRUE(eventually([&] { return wakes >= 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(wakes, 1) << "the look-alike counted as a wake";
}

TEST_F(WakeTest, NotValidWithoutLogindAndSaysSoOnce)
{
    testBus().stopLogind();
    // Capturing starts before construction so that the message printed while connecting is caught.
    testing::internal::CaptureStderr();

    LogindWake wake(testBuses().system);

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(wake.valid());
    // Exactly one mention: the message is neither missing nor repeated.
    EXPECT_EQ(mentions(said, "wakes from sleep go unnoticed"), 1) << said;
}
}  // namespace
