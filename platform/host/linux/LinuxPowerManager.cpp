/*
 * Works out the system's idle-sleep delay in minutes from the desktop and from logind, and keeps
 * it current. Three desktop power managers are watched on the session bus. When a service gains an
 * owner, a sleep-setting reader is made for it, and the reader is dropped when the owner leaves.
 * logind's IdleAction and IdleActionUSec are read and then followed on the system bus. Every
 * change, including a switch of power source, ends in update(), which stores minutes_.
 * UpdateSystemActivity reports activity to the X server and, while one runs, to the D-Bus screen
 * saver.
 */
#include "platform/host/linux/LinuxPowerManager.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusArgument>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/GnomeSleepSetting.h"
#include "platform/host/linux/KdeSleepSetting.h"
#include "platform/host/linux/Logind.h"
#include "platform/host/linux/PowerSource.h"
#include "platform/host/linux/XfceSleepSetting.h"
#include "platform/host/linux/XConnection.h"

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kScreenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
// systemd's microsecond value for infinity, with all bits set; an infinite idle delay means no
// sleep.
constexpr qulonglong kUSecInfinity = ~qulonglong{0};

// Only these logind actions put the machine to sleep; "lock", "poweroff" or "ignore" read as 0
// minutes.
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

// Adapts each setting class's constructor to the single factory signature stored in Desktop;
// follow() calls it with update() as the change callback.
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
    // Order matters: update() takes the first desktop in this list that has a setting.
    desktops_.push_back({QStringLiteral("org.gnome.SettingsDaemon.Power"), make<GnomeSleepSetting>, {}});
    desktops_.push_back({QStringLiteral("org.kde.Solid.PowerManagement"), make<KdeSleepSetting>, {}});
    desktops_.push_back({QStringLiteral("org.xfce.PowerManager"), make<XfceSleepSetting>, {}});
    session_.whenAnswered(this, [this](const QDBusConnection& session) { watchDesktops(session); });
    system_.whenAnswered(this, [this](const QDBusConnection&) { followLogind(); });
    update();
}

void LinuxPowerManager::watchDesktops(const QDBusConnection& session)
{
    if (!session.isConnected())
        return;
    // Asked at once, for the setting's first reading; then followed as
    // each power manager comes and goes.
    for (const Desktop& desktop : desktops_) {
        if (session_.hasOwner(desktop.service))
            follow(desktop.service, true);
        // An empty owner means the service left, which drops its setting.
        session_.watchName(desktop.service, this,
                           [this, service = desktop.service](const QString& owner) { follow(service, !owner.isEmpty()); });
    }
    // Activity goes to the screen saver only while it is there: a call to
    // nobody draws an error from the bus daemon, twice a second.
    session_.watchName(kScreenSaver, this, [this](const QString& owner) { screenSaverRuns_ = !owner.isEmpty(); });
}

void LinuxPowerManager::followLogind()
{
    // Read at once, then follow logind's changes, and read again once they
    // are heard, so that no change falls between the two.
    system_.subscribe({logind::kService, logind::kPath, kProperties, QStringLiteral("PropertiesChanged")}, this,
                      [this](const QDBusMessage& signal) { logindPropertiesChanged(signal); },
                      [this] { readLogindLater(); });
    QDBusMessage reply = system_.call(logindGetAll());
    // On failure, the logind values keep what they held, and the notice says that only the desktop
    // can then set a delay.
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
    if (!screenSaverRuns_ || !session || !session->isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kScreenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                       kScreenSaver, QStringLiteral("SimulateUserActivity"));
    // Not started on demand, so a missing screen saver service is not launched just for this call.
    call.setAutoStartService(false);
    session->send(call);  // the answer, or the error of a desktop without one, is not awaited
}

void LinuxPowerManager::logindPropertiesChanged(const QDBusMessage& signal)
{
    const QList<QVariant> arguments = signal.arguments();
    // PropertiesChanged carries the interface, the changed values and the invalidated names; other
    // interfaces on the same object are ignored.
    if (arguments.value(0).toString() != logind::kManager)
        return;
    takeLogind(qdbus_cast<QVariantMap>(arguments.value(1)));
    update();
    // logind may name a change without its value; then ask for the values.
    const auto invalidated = qdbus_cast<QStringList>(arguments.value(2));
    if (invalidated.contains(QLatin1String("IdleAction")) || invalidated.contains(QLatin1String("IdleActionUSec")))
        readLogindLater();
}

void LinuxPowerManager::readLogindLater()
{
    system_.callAsync(logindGetAll(), this, [this](const QDBusMessage& reply) {
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            takeLogind(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
            update();
        }
    });
}

void LinuxPowerManager::takeLogind(const QVariantMap& properties)
{
    // A key absent from the map keeps its old value, so a signal carrying only IdleAction leaves
    // IdleActionUSec as it was.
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
        // A second report of a running service keeps the existing reader rather than making a new
        // one.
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
    // Microseconds round up to whole seconds before the minutes: 1,800,000,000 gives 1800 s, and
    // 1,800,000,001 gives 1801 s.
    if (isSleep(idleAction_) && idleActionUSec_ > 0 && idleActionUSec_ != kUSecInfinity)
        logindMinutes = minutesRoundedUp(idleActionUSec_ / 1'000'000 + (idleActionUSec_ % 1'000'000 ? 1 : 0));
    int desktopMinutes = 0;
    for (const Desktop& desktop : desktops_) {
        if (desktop.setting) {
            // The power source picks the Battery or AC profile. The break means a later desktop is
            // never asked, even when this one answers 0.
            desktopMinutes = desktop.setting->minutes(power_ && power_->onBattery());
            break;
        }
    }
    // A desktop answer of 0 falls back to logind: KDE set to do nothing on idle while logind
    // suspends gives logind's delay.
    minutes_ = desktopMinutes > 0 ? desktopMinutes : logindMinutes;
}
