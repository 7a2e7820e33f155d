#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "platform/host/linux/BusSignals.h"
#include "platform/host/linux/Notice.h"

// One D-Bus bus, the system's or the session's, connected without ever
// holding up the UI thread: a thread of its own waits for the daemon to
// answer a whole handshake through libdbus (authentication, Hello and its
// reply), then makes Qt's connection and hands it to the UI thread. It may
// be made before the QApplication; its Qt connection is made on its own
// thread. A daemon that accepts and never
// answers, or stops answering halfway, leaves the bus waiting, and the rest of
// the program runs without it; after kLateNotice that is said once on
// standard error. Whatever needs the bus comes in through whenAnswered, then
// or later.
//
// Nothing here waits for Qt's one D-Bus thread, which a connect to a daemon
// that stalls holds without end: calls made on the UI thread wait at most a
// short bound on this thread's own clock (call()), or do not wait at all
// (callAsync(), bounded on the same clock); signal hooks and name watches
// are made on a thread of their own (BusSignals). Every user of a bus, the
// program's and Qt's, comes in through here.
class Bus : public QObject {
    Q_OBJECT
public:
    enum class Kind { System, Session };

    // How long a call made on the UI thread waits for its answer. A daemon
    // and logind answer in milliseconds; half a second is far beyond that,
    // and short enough that a stalled service only stutters the windows.
    static constexpr std::chrono::milliseconds kCallBound{500};
    // How long start-up may wait for the bus, from when it was made, where an
    // answer decides what comes first (the single-instance name, whether
    // wakes can be heard). A bus that is up answers in a few milliseconds.
    static constexpr std::chrono::milliseconds kStartWait{250};
    // When a bus that has not answered is said on standard error.
    static constexpr std::chrono::seconds kLateNotice{3};

    // The user's bus of this kind, at the address its clients use
    // ($DBUS_SYSTEM_BUS_ADDRESS or the system socket; $DBUS_SESSION_BUS_ADDRESS
    // or $XDG_RUNTIME_DIR/bus), as Qt's own systemBus() or sessionBus().
    explicit Bus(Kind kind);
    // A bus at `address`, on a connection of its own named `connectionName`.
    Bus(Kind kind, const QString& address, const QString& connectionName);
    ~Bus() override;
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    // "system" or "session".
    const char* name() const;

    // Calls `answered` on the UI thread once the bus has answered, with the
    // connection (not connected where there is no bus at all); at once when
    // it has answered already. Never called once `context` is gone (nullptr:
    // no context), and then no longer kept.
    void whenAnswered(QObject* context, std::function<void(QDBusConnection)> answered);
    // How many whenAnswered calls wait for the bus now.
    std::size_t waiting() const;
    // The connection once the bus has answered; none while it has not.
    std::optional<QDBusConnection> connection() const;
    // Waits, handling no events, until the bus has answered or `deadline`.
    std::optional<QDBusConnection> waitUntil(std::chrono::steady_clock::time_point deadline) const;
    // waitUntil kStartWait after the bus was made. Call it before anything
    // of Qt's own can ask for the bus (the QApplication with its platform
    // theme, widgets, the tray): Qt makes its default connection once for the
    // run, on the first request, and a request to a bus that has not
    // answered waits without end. Where the bus has not answered by then,
    // Qt's default connection for it is made to stand for no bus, so that
    // Qt's own users (the desktop-portal theme, the accessibility bridge, the
    // X tray icon's choice of kind) go on without it instead of waiting; this
    // Bus connects on a connection of its own when the bus answers. Later
    // calls decide nothing anew.
    std::optional<QDBusConnection> answerAtStart();
    // Whether answerAtStart made Qt's default connection for this bus stand
    // for none: Qt's own users of the bus then never reach it.
    bool qtDefaultStandsForNone() const;
    // Whether this Bus's thread is inside Qt's connect now. Qt makes every
    // connection on its one D-Bus thread, so meanwhile whatever of Qt's own
    // asks a bus from the UI thread waits for that connect, which a daemon
    // that stalls after the check holds without end.
    bool inQtConnect() const;

    // One call waited for at most `bound`, kept by this thread's own clock,
    // handling no events; its reply, or an error: NoReply when the bus has
    // not answered yet or the call timed out, Disconnected where there is no
    // bus.
    // A reply, or an error in its place.
    using Reply = std::function<void(const QDBusMessage& reply)>;
    // With `late`, a call that was sent and not answered within `bound` is
    // still listened to, without end: `late` gets its reply on the UI thread
    // whenever it comes, while `lateContext` lives.
    QDBusMessage call(const QDBusMessage& message, std::chrono::milliseconds bound = kCallBound,
                      QObject* lateContext = nullptr, Reply late = {}) const;
    // One call that does not wait: `done` runs once on the UI thread, with
    // the reply, or with NoReply once `bound` has passed by this thread's
    // clock (Qt's own timeout is kept on its D-Bus thread), the bus has not
    // answered yet or there is none. Never once `context` is gone (nullptr:
    // no context).
    void callAsync(const QDBusMessage& message, QObject* context, Reply done,
                   std::chrono::milliseconds bound = kCallBound) const;
    // The signal from the current owner of its service, heard on the UI
    // thread from when the bus answers, while `context` lives (BusSignals).
    // `ready` runs once it is heard and the owner is known, for a read that
    // misses no change.
    void subscribe(const BusSignals::Signal& signal, QObject* context, BusSignals::Heard heard,
                   std::function<void()> ready = {});
    // The owner of `service` ("" for none) from when the bus answers: once
    // it is known, then at each change, on the UI thread while `context` lives.
    void watchName(const QString& service, QObject* context, BusSignals::OwnerChanged changed);
    // Whether every subscription and name watch asked for is in place (or
    // waits for a bus that has not answered).
    bool settled() const;
    // A call of `method` on the bus daemon itself (org.freedesktop.DBus).
    static QDBusMessage daemonCall(const QString& method);
    // Whether `service` has an owner on the bus, asked with call(); false
    // when that cannot be told.
    bool hasOwner(const QString& service) const;

private:
    struct Shared;
    struct Waiter {
        QPointer<QObject> context;
        const QObject* key;  // the context, also once it is gone
        bool guarded;
        std::function<void(QDBusConnection)> answered;
    };
    Bus(Kind kind, std::string address, std::function<QDBusConnection()> connect,
        std::function<QDBusConnection()> connectAlone, QString qtDefaultName);
    void deliver();
    // The hooks of the answered, connected bus; made on first use.
    BusSignals& signalsOn(const QDBusConnection& bus);

    Kind kind_;
    std::chrono::steady_clock::time_point madeAt_;
    QString qtDefaultName_;  // Qt's name for its default connection to this bus; empty: not the user's bus
    std::shared_ptr<Shared> shared_;
    std::thread worker_;
    std::vector<Waiter> waiters_;
    std::unique_ptr<BusSignals> signals_;
    OnceNotice lateNotice_;
};
