#include "platform/host/qt/QtTray.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

#include "platform/framework/MenuMBS.h"
#include "platform/host/qt/QtControls.h"
#include "platform/host/qt/UserEvent.h"

namespace {

// The mark a menu item carries, shown before its text.
QString markPrefix(int mark) {
    if (mark == 0) return {};
    if (mark == MenuMBS::kDiamondMark) return QStringLiteral("\u25C6 ");
    return QStringLiteral("\u2713 ");
}

}  // namespace

QtTray::QtTray(QImage icon)
    : icon_(std::move(icon)), menu_(std::make_unique<QMenu>()), tray_(std::make_unique<QSystemTrayIcon>()) {
    menu_->setObjectName(QStringLiteral("Dockmenu"));
    tray_->setContextMenu(menu_.get());
    QObject::connect(menu_.get(), &QMenu::aboutToShow, menu_.get(), [this] { rebuildMenu(); });
    QObject::connect(tray_.get(), &QSystemTrayIcon::activated, tray_.get(),
                     [this](QSystemTrayIcon::ActivationReason reason) {
                         if (reason == QSystemTrayIcon::Trigger && onActivated_) userEvent(onActivated_);
                     });
    paint();
}

QtTray::~QtTray() {
    tray_->hide();
}

void QtTray::show() {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        noTray_.say("no system tray: the icon with its menu and badge appears when a tray starts");
    tray_->show();
}

void QtTray::setBadgeLabel(const std::string& label) {
    if (label == badge_) return;
    badge_ = label;
    paint();
}

void QtTray::listen(AppEventListener* listener) { listener_ = listener; }

void QtTray::paint() {
    tray_->setIcon(QIcon(QPixmap::fromImage(badged(icon_, badge_))));
    QString tip = QApplication::applicationDisplayName();
    if (!badge_.empty()) tip += QStringLiteral(" \u2014 ") + QString::fromStdString(badge_);
    tray_->setToolTip(tip);
}

QImage QtTray::badged(const QImage& icon, const std::string& label) {
    if (label.empty() || icon.isNull()) return icon;
    QImage image = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const int height = std::max(8, image.height() * 2 / 5);
    const QRectF pill(1, image.height() - height - 1, image.width() - 2, height);
    QPainterPath path;
    path.addRoundedRect(pill, height / 2.0, height / 2.0);
    painter.fillPath(path, QColor(0xE0, 0x24, 0x1B));
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPixelSize(height * 3 / 4);
    const QString text = QString::fromStdString(label);
    while (font.pixelSize() > 4 && QFontMetrics(font).horizontalAdvance(text) > pill.width() - height / 2)
        font.setPixelSize(font.pixelSize() - 1);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(pill, Qt::AlignCenter, text);
    return image;
}

void QtTray::rebuildMenu() {
    menu_->clear();
    if (!listener_) return;
    std::intptr_t handle = 0;
    AppEventListener* listener = listener_;
    userEvent([&] { handle = listener->ApplicationGetDockTileMenu(); });
    const MenuMBS* model = MenuMBS::fromHandle(handle);
    if (!model) return;
    for (const MenuMBS::Item& item : model->items()) {
        if (item.separator()) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(markPrefix(item.mark) + literalCaption(item.text));
        const std::int32_t code = item.commandID;
        QObject::connect(action, &QAction::triggered, menu_.get(), [this, code] {
            if (AppEventListener* l = listener_) userEvent([&] { l->ProcessCommand(0, code, 0, 0); });
        });
    }
}
