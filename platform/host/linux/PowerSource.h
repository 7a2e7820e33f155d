#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>

class Bus;

// Whether the machine runs on battery: UPower's OnBattery
// (org.freedesktop.UPower on the system bus). Read once when the bus has
// answered, waited for at most Bus::kCallBound, then kept current from
// UPower's PropertiesChanged and from its name coming and going (Bus's
// subscriptions and name watches), so onBattery() answers from memory. Without UPower the machine
// counts as on mains power. UPower is never started for this.
class PowerSource : public QObject {
    Q_OBJECT
public:
    // `changed` is called after the power source has changed.
    PowerSource(Bus& system, std::function<void()> changed);

    bool onBattery() const { return onBattery_; }

private:
    void propertiesChanged(const QDBusMessage& signal);
    void follow(const QDBusConnection& system);
    void readLater();
    void take(bool onBattery);

    std::function<void()> changed_;
    Bus& system_;
    bool onBattery_ = false;
};
