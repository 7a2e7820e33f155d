#include "platform/host/linux/PowerSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "platform/host/linux/Bus.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kInterface = QStringLiteral("org.freedesktop.UPower");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOnBattery = QStringLiteral("OnBattery");

QDBusMessage getOnBattery()
{
    QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kInterface << kOnBattery;
    get.setAutoStartService(false);
    return get;
}
}  // namespace

PowerSource::PowerSource(Bus& system, std::function<void()> changed)
    : changed_(std::move(changed)), system_(system)
{
    system.whenAnswered(this, [this](const QDBusConnection& bus) { follow(bus); });
}

void PowerSource::follow(const QDBusConnection& system)
{
    if (!system.isConnected())
        return;
    connection_ = system;
    upower_ = new QDBusServiceWatcher(kService, system, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(upower_, &QDBusServiceWatcher::serviceRegistered, this, [this] { readLater(); });
    connect(upower_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { take(false); });
    // Listen first, then read, so no change falls between the two.
    connection_->connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    const QDBusMessage reply = system_.call(getOnBattery());
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        take(reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
}

void PowerSource::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                    const QStringList& invalidated)
{
    if (interface != kInterface)
        return;
    if (auto value = changed.find(kOnBattery); value != changed.end())
        take(value->toBool());
    else if (invalidated.contains(kOnBattery))
        readLater();
}

void PowerSource::readLater()
{
    if (!connection_)
        return;
    auto* watcher = new QDBusPendingCallWatcher(connection_->asyncCall(getOnBattery()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isValid())
            take(reply.value().variant().toBool());
        w->deleteLater();
    });
}

void PowerSource::take(bool onBattery)
{
    if (onBattery == onBattery_)
        return;
    onBattery_ = onBattery;
    if (changed_)
        changed_();
}
