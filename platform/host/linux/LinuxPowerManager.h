#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>

#include "platform/host/linux/Notice.h"
#include "platform/services/PowerManager.h"

class GnomeSleepSetting;
class QDBusServiceWatcher;
class XConnection;

// The system's idle sleep and the activity reports that put it off.
//
// MinutesToSleep answers from memory: GNOME's own idle sleep (see
// GnomeSleepSetting) while GNOME's power plugin runs in this session
// (org.gnome.SettingsDaemon.Power on the session bus) and sets a suspend or
// hibernate; else logind's IdleAction when it is a sleep (suspend, hibernate,
// hybrid-sleep, suspend-then-hibernate) after IdleActionUSec; else 0. Both are
// read once here and then kept current from change signals (GSettings' changed,
// logind's PropertiesChanged), so a monitoring pass never waits on D-Bus.
//
// UpdateSystemActivity counts as user input: XResetScreenSaver on the display,
// and org.freedesktop.ScreenSaver.SimulateUserActivity on the session bus
// where a screen saver offers it (sent without waiting, errors ignored).
class LinuxPowerManager : public QObject, public PowerManagerService {
    Q_OBJECT
public:
    explicit LinuxPowerManager(XConnection& x);
    ~LinuxPowerManager() override;

    int MinutesToSleep() const override { return minutes_; }
    void UpdateSystemActivity(int selector) override;

private slots:
    void logindPropertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList& invalidated);

private:
    void takeLogind(const QVariantMap& properties);
    void readLogindLater();
    void update();

    XConnection& x_;
    std::unique_ptr<GnomeSleepSetting> gnome_;
    QDBusServiceWatcher* gnomePlugin_ = nullptr;
    bool gnomePluginRuns_ = false;
    QString idleAction_;
    qulonglong idleActionUSec_ = 0;
    int minutes_ = 0;
    OnceNotice notice_;
};
