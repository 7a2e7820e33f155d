#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <chrono>

class Bus;

// Whether a logind session is locked, as its screen locker reports it: the
// session's LockedHint, which the locker sets once the screen is covered.
// Read when the watch is made (within Bus::kCallBound) and followed through PropertiesChanged from
// then on, so a lock that lands between the two is not missed.
class SessionLockWatch : public QObject {
    Q_OBJECT
public:
    // `session` is the session's object path as logind sends its signals
    // (a real session, not logind's "auto" alias).
    SessionLockWatch(const Bus& system, const QString& session);

    bool locked() const { return locked_; }

    // Handles events other than user input until the session reports itself
    // locked or `limit` has passed; whether it is locked.
    bool waitUntilLocked(std::chrono::milliseconds limit);

signals:
    void becameLocked();

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void read();
    void set(bool locked);

    const Bus& system_;
    QString session_;
    bool locked_ = false;
};
