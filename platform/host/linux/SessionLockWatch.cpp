#include "platform/host/linux/SessionLockWatch.h"

#include <QEventLoop>
#include <QTimer>

#include "platform/host/linux/Logind.h"

namespace {
const QString kLockedHint = QStringLiteral("LockedHint");
}  // namespace

SessionLockWatch::SessionLockWatch(const Bus& system, const QString& session) : system_(system), session_(session)
{
    if (auto bus = system_.connection())
        bus->connect(logind::kService, session_, QStringLiteral("org.freedesktop.DBus.Properties"),
                     QStringLiteral("PropertiesChanged"), this, SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    read();
}

bool SessionLockWatch::waitUntilLocked(std::chrono::milliseconds limit, const NestedWait& wait)
{
    if (locked_)
        return true;
    wait([&](QEventLoop& loop) {
        QTimer::singleShot(limit, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        connect(this, &SessionLockWatch::becameLocked, &loop, &QEventLoop::quit);
    });
    return locked_;
}

void SessionLockWatch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                         const QStringList& invalidated)
{
    if (interface != logind::kSession)
        return;
    if (changed.contains(kLockedHint))
        set(changed.value(kLockedHint).toBool());
    else if (invalidated.contains(kLockedHint))
        read();
}

void SessionLockWatch::read()
{
    const QVariant hint = logind::sessionProperty(system_, session_, kLockedHint);
    if (hint.isValid())
        set(hint.toBool());
}

void SessionLockWatch::set(bool locked)
{
    const bool became = locked && !locked_;
    locked_ = locked;
    if (became)
        emit becameLocked();
}
