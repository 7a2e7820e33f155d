#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QIcon>
#include <QImage>
#include <QRect>

#include "platform/host/linux/Notice.h"
#include "platform/services/AppEvents.h"
#include "platform/services/DockTile.h"

class QMenu;
class QSystemTrayIcon;

// The application's icon on the desktop: a tray icon standing in for the Dock
// tile. A badge shows as a sign on the icon, its words in the tooltip; the
// context menu is asked of the listener every time it opens and ends with the
// platform's own Quit; a click on the icon calls the activation handler (it
// shows the main window).
//
// Qt's tray icon asks Qt's session bus whether a StatusNotifier host runs, and
// waits for its answer; so the icon itself is made only when show() is
// called, which the program does once start-up has settled that bus (it has
// answered, or stands for none).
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
    // Makes the icon and puts it in the tray; without one (yet) says so once.
    void show();

    const std::string& badgeLabel() const { return badge_; }
    // The icon, made now if show() has not made it.
    QSystemTrayIcon& trayIcon();
    QMenu& menu() const { return *menu_; }

    // The icon drawn for each size a tray asks for, with the badge's sign or without.
    static QIcon iconFor(const QIcon& art, bool badged);
    // The art at `size` pixels, the sign drawn for that size when badged.
    static QImage drawn(const QIcon& art, int size, bool badged);
    // Where the sign sits in an icon of `size` pixels: a square over its lower right corner.
    static QRect signArea(int size);

private:
    void rebuildMenu();
    void paint();

    QIcon art_;
    std::string badge_;
    AppEventListener* listener_ = nullptr;
    std::function<void()> onActivated_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    OnceNotice noTray_;
};
