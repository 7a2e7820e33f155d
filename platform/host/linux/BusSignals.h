#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class Bus;
class BusSignalRelay;
class QThread;

// The signals heard on one bus connection, and who owns the names they come
// from, without the UI thread ever waiting for Qt's one D-Bus thread.
//
// Qt hooks a signal (QDBusConnection::connect) by handing the work to its
// D-Bus thread and blocking until that is done, and so does the destruction
// of a hooked receiver; that thread waits without end inside a connect to a
// daemon that stalls. So every hook is made on a thread of this connection's
// own, for a relay that lives there and passes each signal on to the UI
// thread; a stalled D-Bus thread stalls that thread alone. Hooks name no
// sender (Qt would look the owner up with a blocking call on its D-Bus
// thread); instead a signal counts only when its sender is the current owner
// of the name it is meant to come from, followed here through the daemon's
// NameOwnerChanged (a peer that sends a look-alike is not heard).
class BusSignals : public QObject {
    Q_OBJECT
public:
    // A signal as its sender's well-known name sends it.
    struct Signal {
        QString service;
        QString path;
        QString interface;
        QString member;
    };
    using Heard = std::function<void(const QDBusMessage& signal)>;
    using OwnerChanged = std::function<void(const QString& owner)>;

    // `bus` makes the owner look-ups (Bus::callAsync) on `connection`.
    BusSignals(const Bus& bus, QDBusConnection connection);
    ~BusSignals() override;

    // `heard` runs on the UI thread for each such signal from the service's
    // current owner, while `context` lives; `ready` once the hook is in place
    // and the owner has been asked, so that a read made then misses no change.
    void subscribe(const Signal& signal, QObject* context, Heard heard, std::function<void()> ready);
    // `changed` runs on the UI thread with the owner of `service` once it is
    // known ("" for none), and again whenever it changes, while `context` lives.
    void watchName(const QString& service, QObject* context, OwnerChanged changed);
    // Whether every hook asked for is in place and every owner asked for is known.
    bool settled() const;

private:
    struct Shared;
    struct Subscriber {
        Signal signal;
        QPointer<QObject> context;
        Heard heard;
    };
    struct Owner {
        QString owner;
        bool known = false;
        bool changeHeard = false;  // a change came since the owner was asked
        std::vector<std::pair<QPointer<QObject>, OwnerChanged>> watchers;
        bool asking = false;  // GetNameOwner is under way
        std::vector<std::function<void()>> waiting;  // until known, or asked in vain
    };
    // Hooks `signal` (argument 0 matched to `arg0` when not empty) on the
    // relay's thread, once per kind; `hooked` runs on the UI thread after.
    void hook(const QString& path, const QString& interface, const QString& member, const QString& arg0,
              std::function<void()> hooked);
    void hooked(const QString& key);
    // Follows the owner of `service` from now on; `known` runs once it is known, or could not be asked.
    void follow(const QString& service, std::function<void()> known);
    void setOwner(const QString& service, const QString& owner, bool changed);
    void dispatch(const QDBusMessage& signal);

    friend class BusSignalRelay;

    const Bus& bus_;
    QDBusConnection connection_;
    std::shared_ptr<Shared> shared_;
    QThread* thread_;
    BusSignalRelay* relay_;
    std::map<QString, std::vector<std::function<void()>>> hooking_;  // hooks under way, and who waits for each
    std::set<QString> hooked_;
    std::map<QString, Owner> owners_;
    std::vector<Subscriber> subscribers_;
};
