#include "platform/host/qt/StatusNotifierItem.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QImage>
#include <QTimer>
#include <QtEndian>

#include "platform/host/qt/DBusMenu.h"

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
// How long an answer from the bus daemon or the watcher is awaited; a
// watcher that is up answers in milliseconds.
constexpr int kAnswerBound = 2000;

// A call to the watcher that never starts one (a bus may offer to start a
// watcher on demand; the tray's panel is what starts it).
QDBusMessage watcherCall(const QString& interface, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, interface, method);
    call.setAutoStartService(false);
    return call;
}
}  // namespace

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QMenu& menu, std::function<void()> refreshMenu)
    : bus_(std::move(bus)),
      service_(QStringLiteral("org.kde.StatusNotifierItem-%1-1").arg(QCoreApplication::applicationPid())) {
    registerTypes();
    new StatusNotifierItemAdaptor(this);
    auto* menuObject = new DBusMenuObject(this);
    new DBusMenu(menuObject, menu, std::move(refreshMenu));
    menuObject_ = menuObject;
    bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    bus_.registerObject(kMenuPath, menuObject_, QDBusConnection::ExportAdaptors);

    // A watcher that starts, stops or restarts (the tray's panel does).
    watcher_ = new QDBusServiceWatcher(kWatcher, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                registered_ = false;
                if (owner.isEmpty())
                    setShown(false);
                else if (named_)  // else the name's answer registers
                    registerWithWatcher();
            });
    // A host that comes to, or leaves, a watcher that runs.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        bus_.connect(kWatcher, kWatcherPath, kWatcher, QLatin1String(signal), this, SLOT(askForHost()));
    requestName();
}

StatusNotifierItem::~StatusNotifierItem() {
    bus_.unregisterObject(kMenuPath);
    bus_.unregisterObject(kItemPath);
    QDBusMessage release = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReleaseName"));
    release << service_;
    bus_.send(release);  // the host forgets the item when its name goes
}

void StatusNotifierItem::registerTypes() {
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    DBusMenu::registerTypes();
}

StatusNotifierPixmap StatusNotifierItem::pixmapOf(const QImage& image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap{argb.width(), argb.height(), {}};
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    uchar* out = reinterpret_cast<uchar*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x, out += 4) qToBigEndian(line[x], out);
    }
    return pixmap;
}

void StatusNotifierItem::setLook(const StatusNotifierPixmaps& pixmaps, const QString& toolTip) {
    auto* face = findChild<StatusNotifierItemAdaptor*>();
    if (pixmaps.size() != pixmaps_.size() || !std::equal(pixmaps.begin(), pixmaps.end(), pixmaps_.begin(),
                                                         [](const auto& a, const auto& b) { return a.bytes == b.bytes; })) {
        pixmaps_ = pixmaps;
        emit face->NewIcon();
    }
    if (toolTip != toolTip_) {
        toolTip_ = toolTip;
        emit face->NewToolTip();
    }
}

void StatusNotifierItem::requestName() {
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << service_ << uint(4);  // DBUS_NAME_FLAG_DO_NOT_QUEUE
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(request, kAnswerBound), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        // Without the name (taken, or no answer) the item is still registered
        // by its connection's own name, which hosts accept too.
        if (call->isError()) service_ = bus_.baseService();
        named_ = true;
        registerWithWatcher();
    });
}

void StatusNotifierItem::registerWithWatcher() {
    const int generation = ++generation_;
    QDBusMessage call = watcherCall(kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerBound), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (generation != generation_) return;
        registered_ = !call->isError();
        if (registered_)
            askForHost();
        else
            setShown(false);
    });
}

void StatusNotifierItem::askForHost() {
    if (!registered_) return;
    const int generation = generation_;
    QDBusMessage get = watcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* answer = new QDBusPendingCallWatcher(bus_.asyncCall(get, kAnswerBound), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (generation != generation_) return;
        const QDBusPendingReply<QDBusVariant> reply = *call;
        setShown(registered_ && reply.isValid() && reply.value().variant().toBool());
    });
}

void StatusNotifierItem::setShown(bool shown) {
    if (shown == shown_ && settled_) return;
    shown_ = shown;
    settled_ = true;
    emit shownChanged();
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item) : QDBusAbstractAdaptor(item), item_(item) {}

QString StatusNotifierItemAdaptor::id() const { return QCoreApplication::applicationName(); }

QString StatusNotifierItemAdaptor::title() const { return QCoreApplication::applicationName(); }

StatusNotifierToolTip StatusNotifierItemAdaptor::toolTip() const { return {{}, {}, item_->toolTip_, {}}; }

void StatusNotifierItemAdaptor::ContextMenu(int x, int y) {
    // After the reply: the menu runs a loop of its own.
    QTimer::singleShot(0, item_, [item = item_, x, y] {
        if (item->onContextMenu) item->onContextMenu(QPoint(x, y));
    });
}

void StatusNotifierItemAdaptor::Activate(int, int) {
    QTimer::singleShot(0, item_, [item = item_] {
        if (item->onActivate) item->onActivate();
    });
}

void StatusNotifierItemAdaptor::SecondaryActivate(int, int) {}

void StatusNotifierItemAdaptor::Scroll(int, const QString&) {}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap) {
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument << tip.iconName << tip.pixmaps << tip.title << tip.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip) {
    argument.beginStructure();
    argument >> tip.iconName >> tip.pixmaps >> tip.title >> tip.text;
    argument.endStructure();
    return argument;
}
