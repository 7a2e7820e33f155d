#include "platform/host/linux/Bus.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QDBusError>
#include <QDBusPendingCall>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/host/linux/BusAddress.h"
#include "platform/host/linux/BusProbe.h"

namespace {
const char* const kDefaultSystemAddress = "unix:path=/var/run/dbus/system_bus_socket";

// The address libdbus would use for this kind; empty when it would find one
// by other means (autolaunch), which is then left to it.
std::string usualAddress(Bus::Kind kind)
{
    if (kind == Bus::Kind::System) {
        const QByteArray address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
        return address.isEmpty() ? kDefaultSystemAddress : address.toStdString();
    }
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty())
        return address.toStdString();
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return "unix:path=" + escapeBusAddressValue(QFile::encodeName(runtime + QStringLiteral("/bus")).toStdString());
    return {};
}
}  // namespace

// What the bus's thread and the UI thread share.
struct Bus::Shared {
    std::mutex mutex;
    std::condition_variable answered;
    std::optional<QDBusConnection> connection;
    bool alive = true;       // false once the Bus is going
    bool connecting = false;  // the thread is inside Qt's connect
    bool qtDefaultTaken = false;  // Qt's default connection stands for no bus
    int stop = ::eventfd(0, EFD_CLOEXEC);  // readable once the Bus is going

    ~Shared()
    {
        if (stop >= 0)
            ::close(stop);
    }
};

Bus::Bus(Kind kind)
    : Bus(
          kind, usualAddress(kind),
          [kind] { return kind == Kind::System ? QDBusConnection::systemBus() : QDBusConnection::sessionBus(); },
          [kind] {
              return kind == Kind::System
                         ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("slumbrix_system"))
                         : QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("slumbrix_session"));
          },
          // Qt's own names for its default connections (QDBusConnection::systemBus(), sessionBus()).
          kind == Kind::System ? QStringLiteral("qt_default_system_bus") : QStringLiteral("qt_default_session_bus"))
{
}

Bus::Bus(Kind kind, const QString& address, const QString& connectionName)
    : Bus(kind, address.toStdString(),
          [address, connectionName] { return QDBusConnection::connectToBus(address, connectionName); }, {}, {})
{
}

Bus::Bus(Kind kind, std::string address, std::function<QDBusConnection()> connect,
         std::function<QDBusConnection()> connectAlone, QString qtDefaultName)
    : kind_(kind), madeAt_(std::chrono::steady_clock::now()), qtDefaultName_(std::move(qtDefaultName)),
      shared_(std::make_shared<Shared>())
{
    worker_ = std::thread([shared = shared_, address = std::move(address), connect = std::move(connect),
                           connectAlone = std::move(connectAlone), this] {
        if (!address.empty() && !awaitBusAnswer(address, shared->stop))
            return;
        bool alone = false;
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->alive)
                return;
            shared->connecting = true;
            alone = shared->qtDefaultTaken;
        }
        QDBusConnection connection = alone ? connectAlone() : connect();
        std::lock_guard lock(shared->mutex);
        shared->connecting = false;
        shared->connection = connection;
        shared->answered.notify_all();
        // While alive, `this` is there; once it goes, Qt drops what was posted to it.
        if (shared->alive)
            QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
    });
    // Queued, so that a Bus made before the QApplication (whose loop runs
    // the timers) sets its timer once that loop is there.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                madeAt_ + kLateNotice - std::chrono::steady_clock::now());
            QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), this, [this] {
                if (!connection())
                    lateNotice_.say(std::string("the ") + name() + " bus has not answered after " +
                                    std::to_string(kLateNotice.count()) + " s: what needs it comes in once it answers");
            });
        },
        Qt::QueuedConnection);
}

Bus::~Bus()
{
    bool stuck = false;
    {
        std::lock_guard lock(shared_->mutex);
        shared_->alive = false;
        stuck = shared_->connecting;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(shared_->stop, &one, sizeof one);
    // Inside Qt's connect the thread cannot be stopped; it keeps only what it
    // shares, and ends on its own.
    if (stuck)
        worker_.detach();
    else
        worker_.join();
}

const char* Bus::name() const
{
    return kind_ == Kind::System ? "system" : "session";
}

void Bus::whenAnswered(QObject* context, std::function<void(QDBusConnection)> answered)
{
    if (const auto bus = connection()) {
        answered(*bus);
        return;
    }
    waiters_.push_back({context, context, context != nullptr, std::move(answered)});
    // A waiter goes with its context, so that the waits of what came and
    // went while the bus stayed silent do not pile up.
    if (context)
        QObject::connect(context, &QObject::destroyed, this, [this](QObject* gone) {
            std::erase_if(waiters_, [gone](const Waiter& waiter) { return waiter.key == gone; });
        });
}

std::size_t Bus::waiting() const
{
    return waiters_.size();
}

std::optional<QDBusConnection> Bus::connection() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->connection;
}

std::optional<QDBusConnection> Bus::waitUntil(std::chrono::steady_clock::time_point deadline) const
{
    std::unique_lock lock(shared_->mutex);
    shared_->answered.wait_until(lock, deadline, [this] { return shared_->connection.has_value(); });
    return shared_->connection;
}

std::optional<QDBusConnection> Bus::answerAtStart()
{
    if (const auto bus = waitUntil(madeAt_ + kStartWait))
        return bus;
    if (qtDefaultName_.isEmpty())
        return std::nullopt;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->connection || shared_->connecting || shared_->qtDefaultTaken)
            return shared_->connection;  // Qt's default is being made for the bus itself, or stands for none
        shared_->qtDefaultTaken = true;
    }
    // A connection under Qt's default name is what Qt's default is from then
    // on; one to an address where nothing listens fails at once.
    QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/slumbrix-bus-not-answered"), qtDefaultName_);
    return std::nullopt;
}

bool Bus::qtDefaultStandsForNone() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->qtDefaultTaken;
}

QDBusMessage Bus::call(const QDBusMessage& message, std::chrono::milliseconds bound) const
{
    const auto bus = connection();
    if (!bus)
        return message.createErrorReply(QDBusError::NoReply,
                                        QStringLiteral("the %1 bus has not answered").arg(QLatin1String(name())));
    // Qt's own blocking call is timed on Qt's one D-Bus thread, which a
    // connect to another bus can hold without end; so the call goes out
    // without waiting and its bound is kept here, with no event handled
    // meanwhile. A reply that comes later is dropped.
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const QDBusPendingCall pending = bus->asyncCall(message, int(bound.count()));
    while (!pending.isFinished()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return message.createErrorReply(
                QDBusError::NoReply,
                QStringLiteral("no answer on the %1 bus within %2 ms").arg(QLatin1String(name())).arg(bound.count()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pending.reply();
}

QDBusMessage Bus::daemonCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

bool Bus::hasOwner(const QString& service) const
{
    QDBusMessage owned = daemonCall(QStringLiteral("NameHasOwner"));
    owned << service;
    const QDBusMessage reply = call(owned);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().value(0).toBool();
}

void Bus::deliver()
{
    const auto bus = connection();
    std::vector<Waiter> waiters;
    waiters.swap(waiters_);
    for (Waiter& waiter : waiters) {
        if (!waiter.guarded || waiter.context)
            waiter.answered(*bus);
    }
}
