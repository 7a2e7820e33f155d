#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

#include "platform/host/linux/NestedWait.h"
class Bus;

// Whether a logind session is locked, as its screen locker reports it: the
// session's LockedHint, which the locker sets once the screen is covered.
// Read when the watch is made (within Bus::kCallBound), followed through
// PropertiesChanged from logind (Bus::subscribe, which never holds up this
// thread) and read again once that is heard, so a lock that lands between
// the two is not missed.
class SessionLockWatch : public QObject {
    Q_OBJECT
public:
    // `session` is the session's object path as logind sends its signals
    // (a real session, not logind's "auto" alias).
    SessionLockWatch(Bus& system, const QString& session);

    bool locked() const { return locked_; }

    // Unless it is locked already, waits in a nested loop run by `wait` until
    // the session reports itself locked, `limit` has passed or the loop is
    // ended from outside (a quit); whether it is locked.
    bool waitUntilLocked(std::chrono::milliseconds limit, const NestedWait& wait);

signals:
    void becameLocked();

private:
    void propertiesChanged(const QDBusMessage& signal);
    void read();
    void readLater();
    void set(bool locked);

    Bus& system_;
    QString session_;
    bool locked_ = false;
};
