#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

#include "platform/host/linux/Notice.h"
#include "platform/services/PowerManager.h"

struct Buses;
class Bus;
class DesktopSleepSetting;
class PowerSource;
class XConnection;

// The system's idle sleep and the activity reports that put it off.
//
// MinutesToSleep answers from memory. The desktop's own power manager is the
// one whose name is on the session bus, the first of: GNOME's power plugin
// (org.gnome.SettingsDaemon.Power, see GnomeSleepSetting), KDE's PowerDevil
// (org.kde.Solid.PowerManagement, KdeSleepSetting), the Xfce power manager
// (org.xfce.PowerManager, XfceSleepSetting); its setting for the power source
// in use (PowerSource: mains or battery) counts. Where it never sleeps, or no
// desktop power manager runs, logind's IdleAction counts when it is a sleep
// (suspend, hibernate, hybrid-sleep, suspend-then-hibernate) after
// IdleActionUSec, since logind acts on its own whatever the desktop says;
// else 0. Each is read once its bus has answered (a desktop's when its power
// manager appears), waited for at most Bus::kCallBound, and
// then kept current from change signals (GSettings' changed, file watches,
// UPower's and logind's PropertiesChanged, names coming and going, each
// followed through Bus without holding up the UI thread), so a monitoring
// pass never waits on D-Bus or a file.
//
// UpdateSystemActivity counts as user input: XResetScreenSaver on the display,
// and org.freedesktop.ScreenSaver.SimulateUserActivity on the session bus
// while that name has an owner (followed as it comes and goes; sent without
// waiting).
class LinuxPowerManager : public QObject, public PowerManagerService {
    Q_OBJECT
public:
    LinuxPowerManager(Buses& buses, XConnection& x);
    ~LinuxPowerManager() override;

    int MinutesToSleep() const override { return minutes_; }
    void UpdateSystemActivity(int selector) override;

private:
    void logindPropertiesChanged(const QDBusMessage& signal);
    void takeLogind(const QVariantMap& properties);
    void readLogindLater();
    void update();

    // A desktop power manager and its setting, read while its name is on the session bus.
    struct Desktop {
        QString service;
        std::function<std::unique_ptr<DesktopSleepSetting>(std::function<void()> changed)> read;
        std::unique_ptr<DesktopSleepSetting> setting;
    };
    void follow(const QString& service, bool runs);
    void watchDesktops(const QDBusConnection& session);
    void followLogind();

    XConnection& x_;
    Bus& system_;
    Bus& session_;
    std::unique_ptr<PowerSource> power_;
    std::vector<Desktop> desktops_;  // in order of precedence
    bool screenSaverRuns_ = false;  // org.freedesktop.ScreenSaver has an owner
    QString idleAction_;
    qulonglong idleActionUSec_ = 0;
    int minutes_ = 0;
    OnceNotice notice_;
};
