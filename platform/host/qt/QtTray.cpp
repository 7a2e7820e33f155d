#include "platform/host/qt/QtTray.h"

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
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { rebuildMenu(); });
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

void QtTray::show(Bus& session) {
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
    item_ = std::make_unique<StatusNotifierItem>(session, bus, *menu_, [this] { rebuildMenu(); });
    item_->onActivate = [this] {
        if (onActivated_) userEvent(onActivated_);
    };
    item_->onContextMenu = [this](QPoint at) { menu_->popup(at); };
    QObject::connect(item_.get(), &StatusNotifierItem::shownChanged, menu_.get(), [this] {
        awaitingItem_ = false;
        place();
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
    const QIcon icon = iconFor(art_, !badge_.empty());
    QString tip = QApplication::applicationDisplayName();
    if (!badge_.empty()) tip += QStringLiteral(" \u2014 ") + QString::fromStdString(badge_);
    if (tray_) {
        tray_->setIcon(icon);
        tray_->setToolTip(tip);
    }
    if (item_) item_->setLook(icon, tip);
}

QIcon QtTray::iconFor(const QIcon& art, bool badged) {
    QIcon icon;
    if (art.isNull()) return icon;
    for (int size : kIconSizes) icon.addPixmap(QPixmap::fromImage(drawn(art, size, badged)));
    return icon;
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

void QtTray::rebuildMenu() {
    menu_->clear();
    qDeleteAll(menu_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
    const MenuMBS* model = nullptr;
    if (AppEventListener* listener = listener_) {
        std::intptr_t handle = 0;
        userEvent([&] { handle = listener->ApplicationGetDockTileMenu(); });
        model = MenuMBS::fromHandle(handle);
    }
    if (model) {
        // The listener's items are checkable in one group, so that the menu keeps
        // a check column for all of them and the marked one shows its mark there.
        auto* marks = new QActionGroup(menu_.get());
        marks->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        for (const MenuMBS::Item& item : model->items()) {
            if (item.separator()) {
                menu_->addSeparator();
                continue;
            }
            QAction* action = menu_->addAction(literalCaption(item.text));
            action->setActionGroup(marks);
            action->setCheckable(true);
            action->setChecked(item.mark != 0);
            const std::int32_t code = item.commandID;
            QObject::connect(action, &QAction::triggered, menu_.get(), [this, code] {
                if (AppEventListener* l = listener_) userEvent([&] { l->ProcessCommand(0, code, 0, 0); });
            });
        }
        menu_->addSeparator();
    }
    // The platform's own last item, as on every application's icon menu: it
    // quits as the Quit menu item does.
    QAction* quit = menu_->addAction(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("Quit"));
    QObject::connect(quit, &QAction::triggered, menu_.get(), [] {
        if (Application::hasCurrent()) userEvent([] { Application::current().Quit(); });
    });
}
