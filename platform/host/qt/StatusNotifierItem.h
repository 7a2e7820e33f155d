#pragma once

#include <functional>

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPoint>

class Bus;
class QMenu;

// A picture of the icon at one size: (iiay), ARGB32 in network byte order.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;
// The tooltip: (sa(iiay)ss), an icon name, its pictures, a title and a text.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString text;
};
Q_DECLARE_METATYPE(StatusNotifierPixmap)
Q_DECLARE_METATYPE(StatusNotifierToolTip)

// The application's icon as a StatusNotifier item on one session-bus
// connection: /StatusNotifierItem (org.kde.StatusNotifierItem) with its menu
// at /MenuBar (com.canonical.dbusmenu, see DBusMenu), under the name
// org.kde.StatusNotifierItem-<pid>-<n>, the first n whose name the bus gives
// to this connection (one another connection owns is not this item's). It
// registers with the StatusNotifierWatcher whenever there is one: at once,
// when one starts, and again when it restarts; shown() tells whether a
// watcher took it and a StatusNotifier host is there to show it. Nothing
// here waits for the bus, nor for Qt's D-Bus thread: every call is answered
// later, or given up after its bound on our own clock, and the watcher and
// its hosts are followed through Bus.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    // `refreshMenu` runs before a host shows `menu`.
    // `bus` is `session`'s connection, once it has answered.
    StatusNotifierItem(Bus& session, QDBusConnection bus, QMenu& menu, std::function<void()> refreshMenu);
    ~StatusNotifierItem() override;

    // The icon's pictures (one for each size, see pixmapOf) and its tooltip's title.
    void setLook(const StatusNotifierPixmaps& pixmaps, const QString& toolTip);
    // A watcher took the item and says a host shows it.
    bool shown() const { return shown_; }
    // Whether the first answer about that has come.
    bool settled() const { return settled_; }
    const QString& serviceName() const { return service_; }

    // A click on the icon (Activate); the host's request for the menu at a
    // point of the screen (ContextMenu), where it does not show the menu itself.
    std::function<void()> onActivate;
    std::function<void(QPoint)> onContextMenu;

    const StatusNotifierPixmaps& pixmaps() const { return pixmaps_; }
    const QString& toolTip() const { return toolTip_; }

    // Registers the types above with QtDBus; once is enough, more is harmless.
    static void registerTypes();
    // An image as the item's picture: ARGB32, each pixel in network byte order.
    static StatusNotifierPixmap pixmapOf(const QImage& image);

signals:
    // shown() changed, or the first answer came (settled()).
    void shownChanged();

private:
    void askForHost();
    void watcherIs(const QString& owner);
    void requestName(int n);
    void registerWithWatcher();
    void setShown(bool shown);

    Bus& session_;
    QDBusConnection bus_;
    QString service_;
    QObject* menuObject_ = nullptr;
    QString watcher_;  // the watcher's owner; none: no watcher
    bool watcherKnown_ = false;
    StatusNotifierPixmaps pixmaps_;
    QString toolTip_;
    bool named_ = false;       // the answer about the name has come
    bool registered_ = false;  // the watcher took the item
    bool registering_ = false;  // the item's registration is under way
    bool shown_ = false;
    bool settled_ = false;
    int generation_ = 0;  // answers to registrations older than the current one are stale

    friend class StatusNotifierItemAdaptor;
};

// The item's D-Bus face, org.kde.StatusNotifierItem.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconThemePath READ empty)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QString IconName READ empty)
    Q_PROPERTY(StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ empty)
    Q_PROPERTY(StatusNotifierPixmaps OverlayIconPixmap READ none)
    Q_PROPERTY(QString AttentionIconName READ empty)
    Q_PROPERTY(StatusNotifierPixmaps AttentionIconPixmap READ none)
    Q_PROPERTY(QString AttentionMovieName READ empty)
    Q_PROPERTY(StatusNotifierToolTip ToolTip READ toolTip)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const;
    QString title() const;
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString empty() const { return {}; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/MenuBar")); }
    bool itemIsMenu() const { return false; }
    StatusNotifierPixmaps iconPixmap() const { return item_->pixmaps_; }
    StatusNotifierPixmaps none() const { return {}; }
    StatusNotifierToolTip toolTip() const;

public slots:
    void ContextMenu(int x, int y);
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& tip);
