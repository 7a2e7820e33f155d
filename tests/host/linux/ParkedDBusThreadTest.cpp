// What follows a bus while Qt's one D-Bus thread is held in a connect to a
// daemon that stalls: it is made without the UI thread waiting for that
// thread, and it hears what it follows once the thread is free again.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/host/linux/SessionLockWatch.h"
#include "tests/host/fixtures/StandInBus.h"
#include "tests/host/linux/LogindTestBus.h"

namespace {
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");

// Qt's D-Bus thread, held inside a connect to a daemon that answers the
// AUTH line and then nothing, until release() (at the latest after
// `longest`, so that a test of code that waits for that thread ends, and fails).
class ParkedDBusThread {
public:
    explicit ParkedDBusThread(std::chrono::seconds longest)
        : daemon_(std::in_place, StandInBus::Answers::Auth),
          connect_([address = QString::fromStdString(daemon_->address())] {
              QDBusConnection::connectToBus(address, QStringLiteral("parked"));
          }),
          watchdog_([this, longest] {
              std::unique_lock lock(mutex_);
              released_.wait_for(lock, longest, [this] { return done_; });
          })
    {
        while (daemon_->connections() < 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // libdbus has its OK and waits on
    }
    ~ParkedDBusThread() { release(); }

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        released_.notify_all();
        if (watchdog_.joinable())
            watchdog_.join();
        daemon_.reset();  // its connection closes: libdbus lets Qt's thread go
        if (connect_.joinable())
            connect_.join();
    }

private:
    std::optional<StandInBus> daemon_;
    std::thread connect_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool done_ = false;
    std::thread watchdog_;
};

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
