/*
 * Backs the picture and desktop services with Qt: pictures come from a folder lookup and QImage,
 * while addresses, message boxes, raising a window and the clipboard go through Qt's application
 * objects.
 */
#include "platform/host/qt/QtServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <QWidget>

QtPictures::QtPictures(std::string installedFolder) : installedFolder_(std::move(installedFolder)) {}

// The folder beside the executable wins over the installed one; an empty or missing installed
// folder gives no folder.
std::optional<std::string> QtPictures::resourcesFolder() const {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    if (QFileInfo(beside).isDir()) return beside.toStdString();
    if (!installedFolder_.empty() && QFileInfo(QString::fromStdString(installedFolder_)).isDir())
        return installedFolder_;
    return std::nullopt;
}

std::shared_ptr<Picture> QtPictures::openPicture(const std::string& path) const {
    QImage image(QString::fromStdString(path));
    // A file Qt cannot read gives no picture rather than an empty one.
    if (image.isNull()) return nullptr;
    return std::make_shared<QtPicture>(std::move(image), path);
}

std::string strippedAddress(const std::string& address) {
    // "<a>" becomes "a" and "<>" becomes empty; a lone "<" is shorter than two characters and
    // stays as it is.
    if (address.size() >= 2 && address.front() == '<' && address.back() == '>')
        return address.substr(1, address.size() - 2);
    return address;
}

void QtDesktop::ShowURL(const std::string& address) {
    const QUrl url(QString::fromStdString(strippedAddress(address)), QUrl::StrictMode);
    // An address without a scheme, such as a bare path, opens nothing.
    if (url.isValid() && !url.scheme().isEmpty()) QDesktopServices::openUrl(url);
}

void QtDesktop::MsgBox(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    loop_.runDialog(box);
}

void QtDesktop::bringToFront() {
    QWidget* front = QApplication::activeWindow();
    if (!front) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // With no active window, the last visible, non-popup top-level window in Qt's list is
            // raised.
            if (w->isVisible() && w->isWindow() && !w->windowFlags().testFlag(Qt::Popup)) front = w;
        }
    }
    if (!front) return;
    front->raise();
    front->activateWindow();
}

std::string QtDesktop::clipboardText() const { return QGuiApplication::clipboard()->text().toStdString(); }

void QtDesktop::setClipboardText(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}
