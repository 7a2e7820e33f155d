#include "platform/host/qt/QtTray.h"

#include <algorithm>

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include "platform/framework/MenuMBS.h"
#include "platform/host/linux/Bus.h"
#include "platform/host/qt/QtControls.h"
#include "platform/host/qt/StatusNotifierItem.h"
#include "platform/host/qt/UserEvent.h"
#include "platform/host/qt/X11Tray.h"

namespace {

// The sizes trays ask for, from a 16 px panel to a 32 px one at double scale.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};

// The sign: a red disc with a white bar, ringed in white so that it stands
// out from the icon and from a panel of any colour.
const QColor kSignColor(0xD0, 0x10, 0x10);
const QColor kSignMarkColor(Qt::white);

}  // namespace

QtTray::QtTray(QIcon art) : art_(std::move(art)), menu_(std::make_unique<QMenu>()) {
    menu_->setObjectName(QStringLiteral("Dockmenu"));
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { updateMenu(); });
}

QtTray::~QtTray() {
    item_.reset();
    if (tray_) tray_->hide();
}

QSystemTrayIcon& QtTray::trayIcon() {
    if (tray_) return *tray_;
    tray_ = std::make_unique<QSystemTrayIcon>();
    tray_->setContextMenu(menu_.get());
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && onActivated_) userEvent(onActivated_);
                     });
    paint();
    return *tray_;
}

void QtTray::show() {
    showing_ = true;
    place();
}

void QtTray::show(Bus& session, Bus* system) {
    buses_ = {&session};
    if (system) {
        buses_.push_back(system);
        system->whenAnswered(menu_.get(), [this](const QDBusConnection&) { place(); });
    }
    // Qt's icon, once made, would take a StatusNotifier host it finds on
    // Qt's own session connection, for the run. So unless that connection
    // stands for no bus, the icon waits for the item's first answer (on a
    // bus that has answered, or is just answering).
    awaitingItem_ = !session.qtDefaultStandsForNone();
    session.whenAnswered(menu_.get(), [this, &session](QDBusConnection bus) {
        if (bus.isConnected()) {
            serveStatusNotifier(session, bus);
        } else {
            awaitingItem_ = false;
            place();
        }
    });
    show();
}

void QtTray::serveStatusNotifier(Bus& session, const QDBusConnection& bus) {
    if (item_) return;
    item_ = std::make_unique<StatusNotifierItem>(session, bus, *menu_, [this] { updateMenu(); });
    item_->onActivate = [this] {
        if (onActivated_) userEvent(onActivated_);
    };
    item_->onContextMenu = [this](QPoint at) { menu_->popup(at); };
    QObject::connect(item_.get(), &StatusNotifierItem::shownChanged, menu_.get(), [this] {
        awaitingItem_ = false;
        place();
        follow();  // a host that comes now gets the menu as it is now
    });
    paint();
}

bool QtTray::xIconShown() const { return tray_ && tray_->isVisible(); }

// Qt's icon is shown while no StatusNotifier host shows the item, and hidden
// while one does; it docks in an X tray now or when one starts.
void QtTray::place() {
    if (!showing_ || awaitingItem_) return;
    if (item_ && item_->shown()) {
        if (tray_) tray_->hide();
        return;
    }
    // Qt's icon, when first made, asks Qt's session connection from this
    // thread whether a StatusNotifier host runs, through Qt's one D-Bus
    // thread; while a connect holds that thread, the windows would wait with
    // it. So it is made once no connect is under way: each bus's answer
    // places the icon again.
    if (!tray_ && std::any_of(buses_.begin(), buses_.end(), [](const Bus* bus) { return bus->inQtConnect(); }))
        return;
    if (!xTrayRuns())
        noTray_.say("no system tray: the icon with its menu and badge appears when a tray starts");
    trayIcon().show();
}

void QtTray::setBadgeLabel(const std::string& label) {
    if (label == badge_) return;
    badge_ = label;
    paint();
}

void QtTray::listen(AppEventListener* listener) { listener_ = listener; }

void QtTray::paint() {
    if (!tray_ && !item_) return;
    const Look& now = look(!badge_.empty());
    QString tip = QApplication::applicationDisplayName();
    if (!badge_.empty()) tip += QStringLiteral(" \u2014 ") + QString::fromStdString(badge_);
    if (tray_) {
        tray_->setIcon(now.icon);
        tray_->setToolTip(tip);
    }
    if (item_) item_->setLook(now.pixmaps, tip);
}

const QtTray::Look& QtTray::look(bool badged) {
    // Drawn once: a new icon at each badge change would fill Qt's pixmap
    // cache with pictures of icons no longer used.
    std::optional<Look>& look = looks_[badged ? 1 : 0];
    if (!look) {
        look.emplace();
        for (int size : kIconSizes) {
            if (art_.isNull()) break;
            const QImage image = drawn(art_, size, badged);
            look->icon.addPixmap(QPixmap::fromImage(image));
            look->pixmaps << StatusNotifierItem::pixmapOf(image);
        }
    }
    return *look;
}

QRect QtTray::signArea(int size) {
    const int side = (size * 5 / 8) & ~1;  // even, so that the bar sits on whole pixels in the middle
    return {size - side, size - side, side, side};
}

QImage QtTray::drawn(const QIcon& art, int size, bool badged) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // At one device pixel per pixel: the tray asks for each size itself.
    const QImage scaled = art.pixmap(QSize(size, size), 1.0).toImage();
    painter.drawImage((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    if (!badged) return image;

    const QRect area = signArea(size);
    const int ring = std::max(1, size / 32);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSignMarkColor);
    painter.drawEllipse(area);
    painter.setBrush(kSignColor);
    painter.drawEllipse(QRectF(area).adjusted(ring, ring, -ring, -ring));
    // The bar on whole pixels, so that it stays sharp at the smallest sizes.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int inset = std::max(2, area.width() / 5);
    const int thickness = std::max(2, (area.width() / 5) & ~1);
    painter.fillRect(area.left() + inset, area.top() + (area.height() - thickness) / 2, area.width() - 2 * inset,
                     thickness, kSignMarkColor);
    return image;
}

void QtTray::follow() {
    // Once the program quits, its listener goes with its windows.
    if (!Application::hasCurrent() || Application::current().quitting()) return;
    if ((item_ && item_->shown()) || menu_->isVisible()) updateMenu();
}

void QtTray::updateMenu() {
    if (updating_) return;  // the listener's own event ends inside
    updating_ = true;
    const MenuMBS* model = nullptr;
    if (AppEventListener* listener = listener_) {
        std::intptr_t handle = 0;
        userEvent([&] { handle = listener->ApplicationGetDockTileMenu(); });
        model = MenuMBS::fromHandle(handle);
    }
    std::optional<std::vector<MenuMBS::Item>> items;
    if (model) items = model->items();
    // A choice is an entry the mark can be on (or is on).
    const auto choice = [](const MenuMBS::Item& item) { return item.markable || item.mark != 0; };
    const auto sameBut = [&](const MenuMBS::Item& a, const MenuMBS::Item& b) {
        return a.text == b.text && a.commandID == b.commandID && choice(a) == choice(b);
    };
    const bool sameEntries = menuMade_ && items.has_value() == shownItems_.has_value() &&
                             (!items || std::equal(items->begin(), items->end(), shownItems_->begin(),
                                                   shownItems_->end(), sameBut));
    if (sameEntries) {
        // Only the marks may differ: set them on the entries there are, so
        // that an open menu stays as it is but for them.
        if (items) {
            const QList<QAction*> actions = menu_->actions();
            for (std::size_t i = 0; i < items->size() && i < std::size_t(actions.size()); ++i)
                actions.at(qsizetype(i))->setChecked((*items)[i].mark != 0);
        }
    } else {
        menu_->clear();
        qDeleteAll(menu_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
        if (items) {
            // The choices are checkable in one group: the menu keeps a check
            // column for all entries, and the marked one shows its mark there.
            auto* marks = new QActionGroup(menu_.get());
            marks->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
            for (const MenuMBS::Item& item : *items) {
                if (item.separator()) {
                    menu_->addSeparator();
                    continue;
                }
                QAction* action = menu_->addAction(literalCaption(item.text));
                // Its name stays with its command, whatever the menu around it.
                action->setObjectName(QStringLiteral("command-%1").arg(item.commandID));
                if (choice(item)) {
                    action->setActionGroup(marks);
                    action->setCheckable(true);
                    action->setChecked(item.mark != 0);
                }
                const std::int32_t code = item.commandID;
                QObject::connect(action, &QAction::triggered, menu_.get(), [this, code] {
                    if (AppEventListener* l = listener_) userEvent([&] { l->ProcessCommand(0, code, 0, 0); });
                });
            }
            menu_->addSeparator();
        }
        // The platform's own last item, as on every application's icon menu:
        // it quits as the Quit menu item does.
        QAction* quit = menu_->addAction(QStringLiteral("Quit"));
        quit->setObjectName(QStringLiteral("Quit"));
        QObject::connect(quit, &QAction::triggered, menu_.get(), [] {
            if (Application::hasCurrent()) userEvent([] { Application::current().Quit(); });
        });
        menuMade_ = true;
    }
    shownItems_ = std::move(items);
    updating_ = false;
}
