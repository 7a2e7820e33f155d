#include "platform/host/linux/LinuxPowerManager.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <climits>

#include "platform/host/linux/GnomeSleepSetting.h"
#include "platform/host/linux/Logind.h"
#include "platform/host/linux/XConnection.h"

namespace {
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kGnomePowerPlugin = QStringLiteral("org.gnome.SettingsDaemon.Power");
constexpr int kStartupReadMs = 2000;
constexpr qulonglong kUSecPerMinute = 60'000'000;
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
}  // namespace

LinuxPowerManager::LinuxPowerManager(XConnection& x) : x_(x)
{
    gnome_ = std::make_unique<GnomeSleepSetting>([this] { update(); });
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        gnomePlugin_ = new QDBusServiceWatcher(kGnomePowerPlugin, session,
                                               QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(gnomePlugin_, &QDBusServiceWatcher::serviceRegistered, this, [this] {
            gnomePluginRuns_ = true;
            update();
        });
        connect(gnomePlugin_, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
            gnomePluginRuns_ = false;
            update();
        });
        gnomePluginRuns_ = session.interface()->isServiceRegistered(kGnomePowerPlugin).value();
    }

    // Listen first, then read, so no change falls between the two.
    QDBusConnection system = QDBusConnection::systemBus();
    system.connect(logind::kService, logind::kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                   SLOT(logindPropertiesChanged(QString, QVariantMap, QStringList)));
    QDBusMessage reply = system.call(logindGetAll(), QDBus::Block, kStartupReadMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        takeLogind(qdbus_cast<QVariantMap>(reply.arguments().constFirst()));
    else
        notice_.say("cannot read logind's idle action (" + reply.errorMessage().toStdString() +
                    "): the system's idle-sleep setting reads 0 unless GNOME sets one");
    update();
}

LinuxPowerManager::~LinuxPowerManager() = default;

void LinuxPowerManager::UpdateSystemActivity(int)
{
    x_.resetScreenSaver();
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
        QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("SimulateUserActivity"));
    call.setAutoStartService(false);
    session.send(call);  // the answer, or the error of a desktop without one, is not awaited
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
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(logindGetAll()), this);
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

void LinuxPowerManager::update()
{
    int logindMinutes = 0;
    if (isSleep(idleAction_) && idleActionUSec_ > 0 && idleActionUSec_ != kUSecInfinity) {
        qulonglong minutes = idleActionUSec_ / kUSecPerMinute + (idleActionUSec_ % kUSecPerMinute ? 1 : 0);
        logindMinutes = minutes > INT_MAX ? INT_MAX : static_cast<int>(minutes);
    }
    const int gnomeMinutes = gnomePluginRuns_ ? gnome_->minutes() : 0;
    minutes_ = gnomeMinutes > 0 ? gnomeMinutes : logindMinutes;
}
