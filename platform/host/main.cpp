// The slumbrix program: the Linux and Qt services bundled as the platform,
// Qt's event loop and views, and the program's own start-up.

#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStyle>

#include "app/App.h"
#include "app/Startup.h"
#include "monitor/WindowPreferences.h"
#include "platform/host/linux/LinuxFiles.h"
#include "platform/host/linux/LinuxServices.h"
#include "platform/host/qt/QtEventLoop.h"
#include "platform/host/qt/QtServices.h"
#include "platform/host/qt/QtTray.h"
#include "platform/host/qt/QtWindowView.h"
#include "platform/host/qt/SingleInstance.h"
#include "platform/host/qt/UserEvent.h"

namespace {

int signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM (the session ending) and SIGINT quit the application as its Quit
// item does, so the main window saves the settings on its way out.
void quitOnSignals(QObject& owner) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        if (Application::hasCurrent()) userEvent([] { Application::current().Quit(); });
    });
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// As the "Slumbrix Preferences" command does: the program comes to the front
// with its main window. Nothing before the main window exists.
void showMainWindow() {
    if (!Application::hasCurrent()) return;
    Application& app = Application::current();
    Window* main = app.findWindow(WindowPreferences::kClassFullName);
    if (!main) return;
    userEvent([&] {
        app.setFrontmost(true);
        main->Show();
    });
}

// The installed pictures' folder: seen from the program's folder, else where
// the configured prefix puts it.
std::string installedPictures() {
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(SLUMBRIX_DATADIR_FROM_BIN));
    if (QFileInfo(beside).isDir()) return QDir::cleanPath(beside).toStdString();
    return SLUMBRIX_DATADIR;
}

QImage trayPicture(const QtPictures& pictures) {
    QImage picture;
    if (auto folder = pictures.resourcesFolder())
        picture.load(QDir(QString::fromStdString(*folder)).filePath(QStringLiteral("SlumbrixTray.png")));
    if (picture.isNull())
        picture = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(64, 64).toImage();
    return picture;
}

}  // namespace

int main(int argc, char** argv) {
    // The services read the pointer and the windows from X; the views must
    // live on the same display, also under a Wayland session's X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication qt(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Slumbrix"));
    QApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    QGuiApplication::setDesktopFileName(QStringLiteral("slumbrix"));

    SingleInstance instance(SingleInstance::defaultFolder());
    if (!instance.claim()) return 0;  // the running one shows its window

    LinuxServices system;
    QtPointerScreen pointer;
    LinuxFiles files;
    QtDesktop desktop;
    QtPictures pictures(installedPictures());
    const QImage icon = trayPicture(pictures);
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    QtTray tray(icon);
    Platform platform{system.clock(), pointer, system.idle(), system.power(), system.shell(), system.processes(),
                      tray, tray, system.wake(), system.version(), files, desktop, pictures};

    QtEventLoop loop;
    QtViewFactory views;
    tray.setActivationHandler(showMainWindow);
    instance.setShowHandler(showMainWindow);
    quitOnSignals(qt);
    tray.show();
    return Main(platform, loop, &views);
}
