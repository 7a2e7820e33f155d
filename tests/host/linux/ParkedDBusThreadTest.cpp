// What follows a bus while Qt's one D-Bus thread is held in a connect to a
// daemon that stalls: it is made without the UI thread waiting for that
// thread, and it hears what it follows once the thread is free again.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <chrono>

#include "platform/host/linux/SessionLockWatch.h"
#include "tests/host/fixtures/ParkedDBusThread.h"
#include "tests/host/linux/LogindTestBus.h"

namespace {
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

class ParkedDBusThreadTest : public LogindTest {};

TEST_F(ParkedDBusThreadTest, TheLockWatchIsMadeWithinItsReadsBoundAndHearsTheLockOnceQtIsFree)
{
    const QString session = QStringLiteral("/org/freedesktop/login1/session/p1");
    logind().call(QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.DBus.Mock"),
                  QStringLiteral("AddSession"),
                  {QStringLiteral("p1"), QStringLiteral("seat0"), uint(1000), QStringLiteral("user"), true});
    Bus& system = testBuses().system;
    ParkedDBusThread parked(std::chrono::seconds(4));

    QElapsedTimer clock;
    clock.start();
    // The watch's hook made on the UI thread would wait here until the watchdog lets Qt's thread go.
    SessionLockWatch watch(system, session);
    const qint64 took = clock.elapsed();
    EXPECT_LE(took, std::chrono::milliseconds(Bus::kCallBound).count() + 300)
        << "making the watch waited for Qt's D-Bus thread";

    parked.release();
    ASSERT_TRUE(eventually([&] { return system.settled(); })) << "the watch's hook was not made once Qt was free";
    logind().updateProperties(kSession, {{QStringLiteral("LockedHint"), true}}, session);
    EXPECT_TRUE(eventually([&] { return watch.locked(); })) << "the lock was not heard";
}
}  // namespace
