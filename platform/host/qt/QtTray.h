#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QIcon>
#include <QImage>
#include <QDBusConnection>
#include <QRect>

#include "platform/framework/MenuMBS.h"
#include "platform/host/linux/Notice.h"
#include "platform/host/qt/StatusNotifierItem.h"
#include "platform/host/qt/UserEvent.h"
#include "platform/services/AppEvents.h"
#include "platform/services/DockTile.h"

class Bus;
class QMenu;
class QSystemTrayIcon;

// The application's icon on the desktop: a tray icon standing in for the Dock
// tile. A badge shows as a sign on the icon, its words in the tooltip; the
// context menu is asked of the listener every time it opens and ends with the
// platform's own Quit; a click on the icon calls the activation handler (it
// shows the main window). The items the mark can be on are the menu's
// choices (checkable, one group); the others are commands. While a
// StatusNotifier host shows the item, or the menu is open on the screen, it
// is asked of the listener again after each program event, so that a mark
// that moved (the monitoring pass writes it) shows at once.
//
// The icon comes to whichever tray is there, also one that starts later or
// restarts: while a StatusNotifier host shows the program's own
// StatusNotifier item (served on the session bus once that bus answers),
// that is the icon; otherwise Qt's tray icon docks in the X tray (XEmbed),
// now or when one starts. Qt's tray icon would itself choose between the two
// kinds once for the run, asking Qt's default session connection; it is made
// only while no StatusNotifier host is known and only once that connection is
// settled (Buses::settleForQt), so it always takes the X tray and never waits.
class QtTray : public DockTileService, public AppEventService {
public:
    // `art` is the icon without a badge, ideally with a picture drawn for
    // each size; a size it lacks is scaled from the nearest.
    explicit QtTray(QIcon art);
    ~QtTray() override;
    QtTray(const QtTray&) = delete;
    QtTray& operator=(const QtTray&) = delete;

    void setBadgeLabel(const std::string& label) override;
    void listen(AppEventListener* listener) override;

    void setActivationHandler(std::function<void()> handler) { onActivated_ = std::move(handler); }
    // Puts the icon in the tray, as above: the StatusNotifier item on
    // `session` from when that bus answers, Qt's X tray icon while no host
    // shows the item. Without any tray (yet) says so once.
    // Qt's X tray icon is made only while no connect of `session` or
    // `system` holds Qt's D-Bus thread (see place()).
    void show(Bus& session, Bus* system = nullptr);
    // The same without a session bus: the X tray alone.
    void show();
    // The StatusNotifier item, once the session bus has answered.
    StatusNotifierItem* statusNotifierItem() const { return item_.get(); }
    // Whether Qt's X tray icon is shown (not hidden for a StatusNotifier host).
    bool xIconShown() const;
    bool xIconMade() const { return tray_ != nullptr; }

    const std::string& badgeLabel() const { return badge_; }
    // The icon, made now if show() has not made it.
    QSystemTrayIcon& trayIcon();
    QMenu& menu() const { return *menu_; }

    // The art at `size` pixels, the sign drawn for that size when badged.
    static QImage drawn(const QIcon& art, int size, bool badged);
    // Where the sign sits in an icon of `size` pixels: a square over its lower right corner.
    static QRect signArea(int size);

private:
    // The two looks, drawn once each: the icon, and the same pictures for the
    // StatusNotifier item.
    struct Look {
        QIcon icon;
        StatusNotifierPixmaps pixmaps;
    };
    const Look& look(bool badged);
    // Asks the listener for the menu and brings the QMenu to it: the marks
    // alone where only they changed, else its entries anew.
    void updateMenu();
    // After a program event: the menu again, while someone may be looking at it.
    void follow();
    void paint();
    void serveStatusNotifier(Bus& session, const QDBusConnection& bus);
    void place();

    QIcon art_;
    std::array<std::optional<Look>, 2> looks_;  // without, with the badge
    std::string badge_;
    AppEventListener* listener_ = nullptr;
    std::function<void()> onActivated_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<StatusNotifierItem> item_;
    std::vector<const Bus*> buses_;  // whose connects hold back the making of Qt's icon
    bool showing_ = false;      // show() was called
    bool awaitingItem_ = false;  // the item's first answer decides whether Qt's icon is made
    // The listener's items the QMenu shows now; none before the first request
    // or while the listener gives no menu.
    std::optional<std::vector<MenuMBS::Item>> shownItems_;
    bool menuMade_ = false;
    bool updating_ = false;
    ProgramEvent::Watcher afterEvents_{[this] { follow(); }};
    OnceNotice noTray_;
};
