/*
 * Follows a logind session's LockedHint. It is read synchronously at construction, then kept
 * current from PropertiesChanged, with an asynchronous re-read once the hook is made. set() emits
 * becameLocked only on a change from unlocked to locked. waitUntilLocked runs the given NestedWait
 * until that signal comes or the limit passes.
 */
#include "platform/host/linux/SessionLockWatch.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QEventLoop>
#include <QTimer>

#include "platform/host/linux/Logind.h"

namespace {
const QString kLockedHint = QStringLiteral("LockedHint");
}  // namespace

SessionLockWatch::SessionLockWatch(Bus& system, const QString& session) : system_(system), session_(session)
{
    // Read at once, and again once the change signal is heard, so that a
    // lock between the two is not missed; the hook is made off this thread.
    system_.subscribe({logind::kService, session_, QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged")},
                      this, [this](const QDBusMessage& signal) { propertiesChanged(signal); }, [this] { readLater(); });
    // A failed read leaves locked_ unchanged.
    read();
}

bool SessionLockWatch::waitUntilLocked(std::chrono::milliseconds limit, const NestedWait& wait)
{
    // Already locked: no loop runs at all.
    if (locked_)
        return true;
    wait([&](QEventLoop& loop) {
        // Timer and connection are bound to the loop, so they go with it. With kLockWait's 2000 ms
        // and no locker, this returns false after about two seconds.
        QTimer::singleShot(limit, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        connect(this, &SessionLockWatch::becameLocked, &loop, &QEventLoop::quit);
    });
    // False after a timeout or a quit that ended the loop early.
    return locked_;
}

void SessionLockWatch::propertiesChanged(const QDBusMessage& signal)
{
    const QList<QVariant> arguments = signal.arguments();
    // Only the Session interface's properties count.
    if (arguments.value(0).toString() != logind::kSession)
        return;
    const auto changed = qdbus_cast<QVariantMap>(arguments.value(1));
    const auto invalidated = qdbus_cast<QStringList>(arguments.value(2));
    // A value in the signal wins; an invalidated hint is fetched again.
    if (changed.contains(kLockedHint))
        set(changed.value(kLockedHint).toBool());
    else if (invalidated.contains(kLockedHint))
        readLater();
}

void SessionLockWatch::read()
{
    const QVariant hint = logind::sessionProperty(system_, session_, kLockedHint);
    if (hint.isValid())
        set(hint.toBool());
}

void SessionLockWatch::readLater()
{
    system_.callAsync(logind::sessionPropertyGet(session_, kLockedHint), this, [this](const QDBusMessage& reply) {
        const QVariant hint = logind::propertyValue(reply);
        if (hint.isValid())
            set(hint.toBool());
    });
}

void SessionLockWatch::set(bool locked)
{
    // A second true emits nothing, and a false resets, so a later lock emits again.
    const bool became = locked && !locked_;
    locked_ = locked;
    if (became)
        emit becameLocked();
}
