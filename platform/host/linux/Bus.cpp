#include "platform/host/linux/Bus.h"

#include <dbus/dbus.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusError>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QTimer>
#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <thread>

namespace {
// The address libdbus itself connects to for the user's bus of `kind`, as
// Qt's systemBus() and sessionBus() find it: the environment's, else the
// system socket; for the session the runtime folder's "bus" where it is this
// user's socket, else "autolaunch:". Looked up here, not by dbus_bus_get_private,
// which holds libdbus's one lock for both buses while it waits for a daemon:
// a silent system bus would then hold up the check, and Qt's connect, of the
// session bus.
std::string usualAddress(Bus::Kind kind)
{
    if (kind == Bus::Kind::System) {
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        return address && *address ? address : "unix:path=/var/run/dbus/system_bus_socket";
    }
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
        return address;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string bus = std::string(runtime) + "/bus";
        struct stat status = {};
        if (::stat(bus.c_str(), &status) == 0 && status.st_uid == ::getuid() && S_ISSOCK(status.st_mode)) {
            char* escaped = dbus_address_escape_value(bus.c_str());
            const std::string address = std::string("unix:path=") + (escaped ? escaped : "");
            dbus_free(escaped);
            return address;
        }
    }
    return "autolaunch:";
}

// Waits, on the calling thread and without end, until the bus at `address`
// answers a whole handshake through libdbus, the library Qt itself connects
// with: the same transports (unix:, tcp:, nonce-tcp:, unixexec:,
// autolaunch:) and authentication, then the daemon's Hello and its reply.
// The check's connection is private and closed at once; Qt then makes its
// own. A daemon that refuses or closes has answered too: Qt's own attempt
// then fails at once. Only silence keeps the check waiting, for as long as
// it lasts; libdbus has no way to stop a wait, so a check of a Bus that has
// gone is left to it.
//
// Hello is sent as a plain call, not through dbus_bus_register, which holds
// libdbus's one lock for every connection of the process while it waits:
// a silent system bus would hold up the check of the session bus.
void awaitAnswer(const std::string& address)
{
    dbus_threads_init_default();
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* connection = dbus_connection_open_private(address.c_str(), &error);
    if (!connection) {
        dbus_error_free(&error);
        return;  // nothing there, or a malformed address: Qt fails at once too
    }
    // The check's own connection: its end must never end the process.
    dbus_connection_set_exit_on_disconnect(connection, FALSE);
    DBusMessage* hello = dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS, DBUS_INTERFACE_DBUS, "Hello");
    if (hello) {
        // Authentication comes first, inside this same wait.
        if (DBusMessage* reply =
                dbus_connection_send_with_reply_and_block(connection, hello, DBUS_TIMEOUT_INFINITE, &error))
            dbus_message_unref(reply);
        dbus_message_unref(hello);
    }
    dbus_error_free(&error);
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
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
        awaitAnswer(address);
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
    {
        std::lock_guard lock(shared_->mutex);
        shared_->alive = false;
    }
    // Inside libdbus's check or Qt's connect the thread cannot be stopped;
    // it keeps only what it shares, and ends on its own, or with the process.
    worker_.detach();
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

bool Bus::inQtConnect() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->connecting;
}

bool Bus::qtDefaultStandsForNone() const
{
    std::lock_guard lock(shared_->mutex);
    return shared_->qtDefaultTaken;
}

QDBusMessage Bus::call(const QDBusMessage& message, std::chrono::milliseconds bound, QObject* lateContext,
                       Reply late) const
{
    const auto bus = connection();
    if (!bus)
        return message.createErrorReply(QDBusError::NoReply,
                                        QStringLiteral("the %1 bus has not answered").arg(QLatin1String(name())));
    // Qt's own blocking call is timed on Qt's one D-Bus thread, which a
    // connect to another bus can hold without end; so the call goes out
    // without waiting and its bound is kept here, with no event handled
    // meanwhile. A reply that comes later is dropped, unless `late` hears it:
    // then the call itself has no timeout (INT_MAX is libdbus's "none").
    const auto deadline = std::chrono::steady_clock::now() + bound;
    const QDBusPendingCall pending =
        bus->asyncCall(message, late ? std::numeric_limits<int>::max() : int(bound.count()));
    while (!pending.isFinished()) {
        if (std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        if (late) {
            auto* watcher = new QDBusPendingCallWatcher(pending, lateContext);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                             [late = std::move(late)](QDBusPendingCallWatcher* answered) {
                                 answered->deleteLater();
                                 late(answered->reply());
                             });
        }
        return message.createErrorReply(
                QDBusError::NoReply,
            QStringLiteral("no answer on the %1 bus within %2 ms").arg(QLatin1String(name())).arg(bound.count()));
    }
    return pending.reply();
}

QDBusMessage Bus::daemonCall(const QString& method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

void Bus::callAsync(const QDBusMessage& message, QObject* context, Reply done, std::chrono::milliseconds bound) const
{
    // What waits for the answer goes with the context, its timer and the
    // pending call with it; whichever comes first answers, once.
    auto* answer = new QObject(context);
    auto once = [answer, done = std::make_shared<Reply>(std::move(done))](const QDBusMessage& reply) {
        if (!*done)
            return;
        const Reply run = std::exchange(*done, nullptr);
        answer->deleteLater();
        run(reply);
    };
    const auto bus = connection();
    if (!bus || !bus->isConnected()) {
        const QDBusMessage error = message.createErrorReply(
            QDBusError::NoReply, QStringLiteral("no %1 bus to answer").arg(QLatin1String(name())));
        QTimer::singleShot(0, answer, [once, error] { once(error); });
        return;
    }
    auto* pending = new QDBusPendingCallWatcher(bus->asyncCall(message, int(bound.count())), answer);
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, answer,
                     [once, pending] { once(pending->reply()); });
    QTimer::singleShot(bound, Qt::PreciseTimer, answer, [once, message, bound, kind = QLatin1String(name())] {
        once(message.createErrorReply(QDBusError::NoReply,
                                      QStringLiteral("no answer on the %1 bus within %2 ms").arg(kind).arg(bound.count())));
    });
}

BusSignals& Bus::signalsOn(const QDBusConnection& bus)
{
    if (!signals_)
        signals_ = std::make_unique<BusSignals>(*this, bus);
    return *signals_;
}

void Bus::subscribe(const BusSignals::Signal& signal, QObject* context, BusSignals::Heard heard,
                    std::function<void()> ready)
{
    whenAnswered(context, [this, signal, context, heard = std::move(heard), ready = std::move(ready)](QDBusConnection bus) {
        if (bus.isConnected())
            signalsOn(bus).subscribe(signal, context, heard, ready);
    });
}

void Bus::watchName(const QString& service, QObject* context, BusSignals::OwnerChanged changed)
{
    whenAnswered(context, [this, service, context, changed = std::move(changed)](QDBusConnection bus) {
        if (bus.isConnected())
            signalsOn(bus).watchName(service, context, changed);
    });
}

bool Bus::settled() const
{
    return !signals_ || signals_->settled();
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
