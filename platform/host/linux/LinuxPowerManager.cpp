#include "platform/host/linux/LinuxPowerManager.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/GnomeSleepSetting.h"
#include "platform/host/linux/KdeSleepSetting.h"
#include "platform/host/linux/Logind.h"
#include "platform/host/linux/PowerSource.h"
#include "platform/host/linux/XfceSleepSetting.h"
#include "platform/host/linux/XConnection.h"

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr qulonglong kUSecInfinity = ~qulonglong{0};

bool isSleep(const QString& action)
{
    return action == QLatin1String("suspend") || action == QLatin1String("hibernate") ||
           action == QLatin1String("hybrid-sleep") || action == QLatin1String("suspend-then-hibernate");
}

QDBusMessage logindGetAll()
{
    QDBusMessage get = QDBusMessage::createMethodCall(logind::kService, logind::kPath, kProperties,
                                                      QStringLiteral("GetAll"));
    get << logind::kManager;
    return get;
}

template <typename Setting>
std::unique_ptr<DesktopSleepSetting> make(std::function<void()> changed)
{
    return std::make_unique<Setting>(std::move(changed));
}
}  // namespace

LinuxPowerManager::LinuxPowerManager(Buses& buses, XConnection& x)
    : x_(x), system_(buses.system), session_(buses.session)
{
    power_ = std::make_unique<PowerSource>(buses.system, [this] { update(); });
    desktops_.push_back({QStringLiteral("org.gnome.SettingsDaemon.Power"), make<GnomeSleepSetting>, {}});
    desktops_.push_back({QStringLiteral("org.kde.Solid.PowerManagement"), make<KdeSleepSetting>, {}});
    desktops_.push_back({QStringLiteral("org.xfce.PowerManager"), make<XfceSleepSetting>, {}});
    session_.whenAnswered(this, [this](const QDBusConnection& session) { watchDesktops(session); });
    system_.whenAnswered(this, [this](QDBusConnection system) { followLogind(system); });
    update();
}

void LinuxPowerManager::watchDesktops(const QDBusConnection& session)
{
    if (!session.isConnected())
        return;
    desktopWatcher_ = new QDBusServiceWatcher(this);
    desktopWatcher_->setConnection(session);
    desktopWatcher_->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    connect(desktopWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
            [this](const QString& service) { follow(service, true); });
    connect(desktopWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& service) { follow(service, false); });
    for (const Desktop& desktop : desktops_) {
        desktopWatcher_->addWatchedService(desktop.service);
        if (session_.hasOwner(desktop.service))
            follow(desktop.service, true);
    }
}

void LinuxPowerManager::followLogind(QDBusConnection system)
{
    // Listen first, then read, so no change falls between the two.
    system.connect(logind::kService, logind::kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                   SLOT(logindPropertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage reply = system_.call(logindGetAll());
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        takeLogind(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    else
        notice_.say("cannot read logind's idle action (" + reply.errorMessage().toStdString() +
                    "): the system's idle-sleep setting reads 0 unless the desktop sets one");
    update();
}

LinuxPowerManager::~LinuxPowerManager() = default;

void LinuxPowerManager::UpdateSystemActivity(int)
{
    x_.resetScreenSaver();
    const auto session = session_.connection();
    if (!session || !session->isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity"));
    call.setAutoStartService(false);
    session->send(call);  // the answer, or the error of a desktop without one, is not awaited
}

void LinuxPowerManager::logindPropertiesChanged(const QString& interface, const QVariantMap& changed,
                                                const QStringList& invalidated)
{
    if (interface != logind::kManager)
        return;
    takeLogind(changed);
    update();
    // logind may name a change without its value; then ask for the values.
    if (invalidated.contains(QLatin1String("IdleAction")) || invalidated.contains(QLatin1String("IdleActionUSec")))
        readLogindLater();
}

void LinuxPowerManager::readLogindLater()
{
    const auto system = system_.connection();
    if (!system)
        return;
    auto* watcher = new QDBusPendingCallWatcher(system->asyncCall(logindGetAll()), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<QVariantMap> reply = *w;
        if (reply.isValid()) {
            takeLogind(reply.value());
            update();
        }
        w->deleteLater();
    });
}

void LinuxPowerManager::takeLogind(const QVariantMap& properties)
{
    if (auto action = properties.find(QStringLiteral("IdleAction")); action != properties.end())
        idleAction_ = action->toString();
    if (auto usec = properties.find(QStringLiteral("IdleActionUSec")); usec != properties.end())
        idleActionUSec_ = usec->toULongLong();
}

void LinuxPowerManager::follow(const QString& service, bool runs)
{
    for (Desktop& desktop : desktops_) {
        if (desktop.service != service)
            continue;
        if (runs && !desktop.setting)
            desktop.setting = desktop.read([this] { update(); });
        else if (!runs)
            desktop.setting.reset();
    }
    update();
}

void LinuxPowerManager::update()
{
    int logindMinutes = 0;
    if (isSleep(idleAction_) && idleActionUSec_ > 0 && idleActionUSec_ != kUSecInfinity)
        logindMinutes = minutesRoundedUp(idleActionUSec_ / 1'000'000 + (idleActionUSec_ % 1'000'000 ? 1 : 0));
    int desktopMinutes = 0;
    for (const Desktop& desktop : desktops_) {
        if (desktop.setting) {
            desktopMinutes = desktop.setting->minutes(power_ && power_->onBattery());
            break;
        }
    }
    minutes_ = desktopMinutes > 0 ? desktopMinutes : logindMinutes;
}
