/*
 * Keeps UPower's OnBattery in onBattery_. It is read once when the system bus answers, then
 * followed through PropertiesChanged and the coming and going of UPower's name. Every value passes
 * through take(), which calls `changed` only when the value really differs.
 */
#include "platform/host/linux/PowerSource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusArgument>
#include <QDBusMetaType>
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
    // No auto-start, so asking never launches UPower; without it the call fails.
    get.setAutoStartService(false);
    return get;
}
}  // namespace

PowerSource::PowerSource(Bus& system, std::function<void()> changed)
    : changed_(std::move(changed)), system_(system)
{
    // Until the bus answers, and always if it never connects, the machine counts as on mains.
    system.whenAnswered(this, [this](const QDBusConnection& bus) { follow(bus); });
}

void PowerSource::follow(const QDBusConnection& system)
{
    if (!system.isConnected())
        return;
    // Read at once, then follow: a change is heard from UPower itself, and
    // once that hook is in place the value is read again, so no change
    // falls between the two; UPower coming reads it, UPower going is mains.
    const QDBusMessage reply = system_.call(getOnBattery());
    // A failed or empty reply leaves onBattery_ as it was.
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        take(reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
    system_.subscribe({kService, kPath, kProperties, QStringLiteral("PropertiesChanged")}, this,
                      [this](const QDBusMessage& signal) { propertiesChanged(signal); }, [this] { readLater(); });
    // An empty owner means UPower left, which counts as mains; a new owner is read without
    // waiting.
    system_.watchName(kService, this, [this](const QString& owner) {
        if (owner.isEmpty())
            take(false);
        else
            readLater();
    });
}

void PowerSource::propertiesChanged(const QDBusMessage& signal)
{
    const QList<QVariant> arguments = signal.arguments();
    // Signals for other interfaces at this path are ignored.
    if (arguments.value(0).toString() != kInterface)
        return;
    const auto changed = qdbus_cast<QVariantMap>(arguments.value(1));
    // A changed value is taken at once; one that is only invalidated (third argument) is read
    // again asynchronously.
    if (auto value = changed.find(kOnBattery); value != changed.end())
        take(value->toBool());
    else if (qdbus_cast<QStringList>(arguments.value(2)).contains(kOnBattery))
        readLater();
}

void PowerSource::readLater()
{
    // A failed reply is dropped, keeping the last value.
    system_.callAsync(getOnBattery(), this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            take(reply.arguments().constFirst().value<QDBusVariant>().variant().toBool());
    });
}

void PowerSource::take(bool onBattery)
{
    // Repeat readings, such as the first read and the re-read after subscribing, notify nothing.
    if (onBattery == onBattery_)
        return;
    onBattery_ = onBattery;
    if (changed_)
        changed_();
}
