#include "platform/host/qt/StatusNotifierItem.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QTimer>
#include <QtEndian>
#include <chrono>

#include "platform/host/linux/Bus.h"
#include "platform/host/qt/DBusMenu.h"

namespace {
const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
// How long an answer from the bus daemon or the watcher is awaited, by our
// own clock (Bus::callAsync); a watcher that is up answers in milliseconds.
constexpr std::chrono::milliseconds kAnswerBound{2000};
// RequestName's flag and the answers that make the name ours.
constexpr uint kDoNotQueue = 4;
constexpr uint kPrimaryOwner = 1;
constexpr uint kAlreadyOwner = 4;
// How many of this process's names are tried before the item goes by its
// connection's own name.
constexpr int kNameTries = 16;

// A call to the watcher that never starts one (a bus may offer to start a
// watcher on demand; the tray's panel is what starts it).
QDBusMessage watcherCall(const QString& interface, const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, interface, method);
    call.setAutoStartService(false);
    return call;
}
}  // namespace

StatusNotifierItem::StatusNotifierItem(Bus& session, QDBusConnection bus, QMenu& menu, std::function<void()> refreshMenu)
    : session_(session), bus_(std::move(bus)) {
    registerTypes();
    new StatusNotifierItemAdaptor(this);
    auto* menuObject = new DBusMenuObject(this);
    new DBusMenu(menuObject, menu, std::move(refreshMenu));
    menuObject_ = menuObject;
    bus_.registerObject(kItemPath, this, QDBusConnection::ExportAdaptors);
    bus_.registerObject(kMenuPath, menuObject_, QDBusConnection::ExportAdaptors);

    // A watcher that starts, stops or restarts (the tray's panel does).
    session_.watchName(kWatcher, this, [this](const QString& owner) { watcherIs(owner); });
    // A host that comes to, or leaves, a watcher that runs; one that came
    // before these were heard is asked for once they are.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        session_.subscribe({kWatcher, kWatcherPath, kWatcher, QLatin1String(signal)}, this,
                           [this](const QDBusMessage&) { askForHost(); }, [this] { askForHost(); });
    requestName(1);
}

void StatusNotifierItem::watcherIs(const QString& owner) {
    const bool first = !watcherKnown_;
    if (!first && owner == watcher_) return;
    watcherKnown_ = true;
    watcher_ = owner;
    if (owner.isEmpty()) {
        if (!first) {
            registered_ = false;
            setShown(false);
        }
        return;
    }
    // The first word on the watcher may come after the item registered with it.
    if (first && (registered_ || registering_)) return;
    registered_ = false;
    if (named_)  // else the name's answer registers
        registerWithWatcher();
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

void StatusNotifierItem::requestName(int n) {
    service_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(QCoreApplication::applicationPid()).arg(n);
    QDBusMessage request = Bus::daemonCall(QStringLiteral("RequestName"));
    request << service_ << kDoNotQueue;
    session_.callAsync(request, this, [this, n](const QDBusMessage& reply) {
        const uint answer = reply.arguments().value(0).toUInt();
        if (reply.type() == QDBusMessage::ReplyMessage && answer != kPrimaryOwner && answer != kAlreadyOwner &&
            n < kNameTries) {
            requestName(n + 1);  // another connection owns this one: the next is ours to take
            return;
        }
        // Without the name (no answer, or every one taken) the item is still
        // registered by its connection's own name, which hosts accept too.
        if (reply.type() != QDBusMessage::ReplyMessage || (answer != kPrimaryOwner && answer != kAlreadyOwner))
            service_ = bus_.baseService();
        named_ = true;
        registerWithWatcher();
    }, kAnswerBound);
}

void StatusNotifierItem::registerWithWatcher() {
    const int generation = ++generation_;
    registering_ = true;
    QDBusMessage call = watcherCall(kWatcher, QStringLiteral("RegisterStatusNotifierItem"));
    call << service_;
    session_.callAsync(call, this, [this, generation](const QDBusMessage& reply) {
        if (generation != generation_) return;
        registering_ = false;
        registered_ = reply.type() == QDBusMessage::ReplyMessage;
        if (registered_)
            askForHost();
        else
            setShown(false);
    }, kAnswerBound);
}

void StatusNotifierItem::askForHost() {
    if (!registered_) return;
    const int generation = generation_;
    QDBusMessage get = watcherCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    session_.callAsync(get, this, [this, generation](const QDBusMessage& reply) {
        if (generation != generation_) return;
        const bool host = reply.type() == QDBusMessage::ReplyMessage &&
                          reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
        setShown(registered_ && host);
    }, kAnswerBound);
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
