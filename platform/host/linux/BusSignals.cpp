#include "platform/host/linux/BusSignals.h"

#include <QDBusError>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "platform/host/linux/Bus.h"

namespace {
const QString kDaemon = QStringLiteral("org.freedesktop.DBus");
const QString kDaemonPath = QStringLiteral("/org/freedesktop/DBus");
const QString kNameOwnerChanged = QStringLiteral("NameOwnerChanged");
// How long the end of a BusSignals waits for its thread to let go of its
// hooks; a thread held inside Qt by a stalled D-Bus thread is left to it.
constexpr int kThreadEndMs = 250;

QString keyOf(const QString& path, const QString& interface, const QString& member, const QString& arg0)
{
    return path + QLatin1Char('\n') + interface + QLatin1Char('\n') + member + QLatin1Char('\n') + arg0;
}
}  // namespace

// What the relay's thread and the UI thread share.
struct BusSignals::Shared {
    std::mutex mutex;
    BusSignals* target = nullptr;  // none once the BusSignals is going
};

// Receives the hooked signals on the hooks' own thread and passes each on to
// the UI thread.
class BusSignalRelay : public QObject {
    Q_OBJECT
public:
    explicit BusSignalRelay(std::shared_ptr<BusSignals::Shared> shared) : shared_(std::move(shared)) {}

public slots:
    void heard(const QDBusMessage& signal)
    {
        std::lock_guard lock(shared_->mutex);
        if (BusSignals* target = shared_->target)
            QMetaObject::invokeMethod(target, [target, signal] { target->dispatch(signal); }, Qt::QueuedConnection);
    }

private:
    std::shared_ptr<BusSignals::Shared> shared_;
};

BusSignals::BusSignals(const Bus& bus, QDBusConnection connection)
    : bus_(bus), connection_(std::move(connection)), shared_(std::make_shared<Shared>()), thread_(new QThread),
      relay_(new BusSignalRelay(shared_))
{
    shared_->target = this;
    thread_->setObjectName(QStringLiteral("slumbrix bus signals"));
    relay_->moveToThread(thread_);
    thread_->start();
}

BusSignals::~BusSignals()
{
    {
        std::lock_guard lock(shared_->mutex);
        shared_->target = nullptr;
    }
    // The relay goes on its own thread: its end, like its hooks, waits for
    // Qt's D-Bus thread. A thread held there is left behind, with its relay.
    QMetaObject::invokeMethod(
        relay_,
        [relay = relay_] {
            delete relay;
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (thread_->wait(QDeadlineTimer(kThreadEndMs)))
        delete thread_;
}

void BusSignals::subscribe(const Signal& signal, QObject* context, Heard heard, std::function<void()> ready)
{
    subscribers_.push_back({signal, context, std::move(heard)});
    // Ready once both the hook and the owner are there.
    auto left = std::make_shared<int>(2);
    auto one = [left, context = QPointer<QObject>(context), ready = std::move(ready)] {
        if (--*left == 0 && context && ready)
            ready();
    };
    hook(signal.path, signal.interface, signal.member, {}, one);
    follow(signal.service, one);
}

void BusSignals::watchName(const QString& service, QObject* context, OwnerChanged changed)
{
    QPointer<QObject> guard(context);
    follow(service, [this, service, guard, changed] {
        auto found = owners_.find(service);
        if (!guard || found == owners_.end())
            return;
        found->second.watchers.emplace_back(guard, changed);
        if (found->second.known)
            changed(found->second.owner);
    });
}

bool BusSignals::settled() const
{
    return hooking_.empty() &&
           std::none_of(owners_.begin(), owners_.end(), [](const auto& entry) { return entry.second.asking; });
}

void BusSignals::hook(const QString& path, const QString& interface, const QString& member, const QString& arg0,
                      std::function<void()> done)
{
    const QString key = keyOf(path, interface, member, arg0);
    if (hooked_.count(key)) {
        QTimer::singleShot(0, this, done);
        return;
    }
    auto& waiting = hooking_[key];
    waiting.push_back(std::move(done));
    if (waiting.size() > 1)
        return;  // under way
    QMetaObject::invokeMethod(
        relay_,
        [relay = relay_, connection = connection_, path, interface, member, arg0, shared = shared_, key] {
            {
                std::lock_guard lock(shared->mutex);
                if (!shared->target)
                    return;  // going: no more hooks
            }
            // No sender named: Qt would ask for the owner on its D-Bus thread.
            QDBusConnection bus = connection;
            if (arg0.isEmpty())
                bus.connect(QString(), path, interface, member, relay, SLOT(heard(QDBusMessage)));
            else
                bus.connect(QString(), path, interface, member, {arg0}, QString(), relay, SLOT(heard(QDBusMessage)));
            std::lock_guard lock(shared->mutex);
            if (BusSignals* target = shared->target)
                QMetaObject::invokeMethod(target, [target, key] { target->hooked(key); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void BusSignals::hooked(const QString& key)
{
    hooked_.insert(key);
    auto waiting = std::move(hooking_[key]);
    hooking_.erase(key);
    for (auto& done : waiting)
        done();
}

void BusSignals::follow(const QString& service, std::function<void()> known)
{
    auto [found, added] = owners_.try_emplace(service);
    Owner& owner = found->second;
    if (service == kDaemon) {  // the daemon sends as itself
        owner.owner = kDaemon;
        owner.known = true;
    }
    if (owner.known || (!added && !owner.asking)) {
        QTimer::singleShot(0, this, known);
        return;
    }
    owner.waiting.push_back(std::move(known));
    if (!added)
        return;  // being asked
    owner.asking = true;
    // Hear changes first, then ask, so that none falls between the two.
    hook(kDaemonPath, kDaemon, kNameOwnerChanged, service, [this, service] {
        QDBusMessage ask = Bus::daemonCall(QStringLiteral("GetNameOwner"));
        ask << service;
        bus_.callAsync(ask, this, [this, service](const QDBusMessage& reply) {
            Owner& owner = owners_[service];
            owner.asking = false;
            if (owner.changeHeard)
                return;  // a change heard since is newer than this answer
            if (reply.type() == QDBusMessage::ReplyMessage)
                setOwner(service, reply.arguments().value(0).toString(), false);
            else if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
                setOwner(service, QString(), false);
            else  // not known: only a change will tell
                for (auto& done : std::exchange(owner.waiting, {}))
                    done();
        });
    });
}

void BusSignals::setOwner(const QString& service, const QString& now, bool changed)
{
    Owner& owner = owners_[service];
    const bool news = !owner.known || owner.owner != now;
    owner.owner = now;
    owner.known = true;
    owner.changeHeard = owner.changeHeard || changed;
    for (auto& done : std::exchange(owner.waiting, {}))
        done();
    if (!news)
        return;
    std::erase_if(owner.watchers, [](const auto& watcher) { return !watcher.first; });
    const auto watchers = owner.watchers;  // a watcher may add another
    for (const auto& [context, changedTo] : watchers)
        if (context)
            changedTo(now);
}

void BusSignals::dispatch(const QDBusMessage& signal)
{
    const QString sender = signal.service();
    if (signal.member() == kNameOwnerChanged && signal.interface() == kDaemon && signal.path() == kDaemonPath &&
        sender == kDaemon) {
        const QList<QVariant> arguments = signal.arguments();
        const QString name = arguments.value(0).toString();
        if (arguments.size() == 3 && owners_.count(name))
            setOwner(name, arguments.value(2).toString(), true);
    }
    std::erase_if(subscribers_, [](const Subscriber& subscriber) { return !subscriber.context; });
    const auto subscribers = subscribers_;  // a handler may subscribe anew
    for (const Subscriber& subscriber : subscribers) {
        const Signal& wanted = subscriber.signal;
        if (!subscriber.context || wanted.path != signal.path() || wanted.interface != signal.interface() ||
            wanted.member != signal.member())
            continue;
        // Only the name's owner speaks for it: a look-alike from another peer is not heard.
        const auto owner = owners_.find(wanted.service);
        if (owner == owners_.end() || !owner->second.known || owner->second.owner.isEmpty() ||
            owner->second.owner != sender)
            continue;
        subscriber.heard(signal);
    }
}

#include "BusSignals.moc"
