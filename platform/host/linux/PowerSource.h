#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

#include <QDBusConnection>

class Bus;
class QDBusServiceWatcher;

// Whether the machine runs on battery: UPower's OnBattery
// (org.freedesktop.UPower on the system bus). Read once when the bus has
// answered, waited for at most Bus::kCallBound, then kept current from UPower's PropertiesChanged and from its name coming
// and going, so onBattery() answers from memory. Without UPower the machine
// counts as on mains power. UPower is never started for this.
class PowerSource : public QObject {
    Q_OBJECT
public:
    // `changed` is called after the power source has changed.
    PowerSource(Bus& system, std::function<void()> changed);

    bool onBattery() const { return onBattery_; }

private slots:
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void follow(const QDBusConnection& system);
    void readLater();
    void take(bool onBattery);

    std::function<void()> changed_;
    Bus& system_;
    std::optional<QDBusConnection> connection_;  // once the bus has answered
    QDBusServiceWatcher* upower_ = nullptr;
    bool onBattery_ = false;
};
