// The slumbrix program: the Linux and Qt services bundled as the platform,
// Qt's event loop and views, and the program's own start-up.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>
#include <optional>

#include "app/App.h"
#include "app/Startup.h"
#include "monitor/WindowPreferences.h"
#include "platform/host/linux/Buses.h"
#include "platform/host/linux/ExitDeadline.h"
#include "platform/host/linux/LinuxFiles.h"
#include "platform/host/linux/LinuxServices.h"
#include "platform/host/linux/XConnection.h"
#include "platform/host/qt/DisplayLoss.h"
#include "platform/host/qt/QtEventLoop.h"
#include "platform/host/qt/QtServices.h"
#include "platform/host/qt/QtTray.h"
#include "platform/host/qt/QtWindowView.h"
#include "platform/host/qt/QuitSignals.h"
#include "platform/host/qt/SingleInstance.h"
#include "platform/host/qt/UserEvent.h"
#include "platform/host/qt/XcbEnvironment.h"

namespace {

// As the "Slumbrix Preferences" command does: the program comes to the front
// with its main window. Nothing before the main window exists. A request that
// comes (over the bus, from a second start or the tray) while a command runs
// to its end is served once it has ended, as the program's events are.
void showMainWindow() {
    if (!Application::hasCurrent()) return;
    Application& app = Application::current();
    app.afterCommand([&app] {
        Window* main = app.findWindow(WindowPreferences::kClassFullName);
        if (!main) return;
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

// The program's icon, for its windows and the tray: the hicolor pictures,
// each drawn for its size, which lie beside the pictures' folder both in the
// build and where installed (share/slumbrix and share/icons); else the tray
// picture alone; else the style's computer icon.
QIcon programIcon(const QtPictures& pictures) {
    QIcon icon;
    const auto folder = pictures.resourcesFolder();
    if (!folder) return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    const QDir resources(QString::fromStdString(*folder));
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString path =
            QDir::cleanPath(resources.filePath(QStringLiteral("../icons/hicolor/%1x%1/apps/slumbrix.png").arg(size)));
        if (QFileInfo(path).isFile()) icon.addFile(path, QSize(size, size));
    }
    if (icon.isNull()) icon.addFile(resources.filePath(QStringLiteral("SlumbrixTray.png")));
    if (icon.pixmap(QSize(64, 64), 1.0).isNull()) return QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    // First: SIGTERM, SIGINT or SIGHUP from here on ends the program as its Quit does.
    QuitSignals quitSignals;
    // The services read the pointer and the windows from X; the views must
    // live on the same display, also under a Wayland session's X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    // Without a display Qt's xcb platform aborts with advice to reinstall;
    // this says what is missing instead.
    if (qgetenv("QT_QPA_PLATFORM") == "xcb" && !XConnection::reachable()) return 1;
    // Both buses connect from here on, without holding up the windows. Qt's
    // own users of the session bus, the desktop-portal theme already inside
    // QApplication's constructor, take a connection Qt makes once: settled
    // here, before any of them can ask and wait.
    Buses buses;
    buses.settleForQt();
    std::optional<XcbEnvironment> xcbOptions(std::in_place);
    QApplication qt(argc, argv);
    xcbOptions.reset();
    QApplication::setApplicationName(QStringLiteral("Slumbrix"));
    QApplication::setApplicationVersion(QStringLiteral("3.1.4"));
    QGuiApplication::setDesktopFileName(QStringLiteral("org.slumbrix.Slumbrix"));

    SingleInstance instance(buses.session);
    if (!instance.claim()) {  // the running one shows its window
        armExitDeadline(0);    // this one ends, even should a bus connect hang
        return 0;
    }

    LinuxServices system(buses);
    LinuxFiles files;
    QtEventLoop loop;
    QtDesktop desktop(loop);
    QtPictures pictures(installedPictures());
    const QIcon icon = programIcon(pictures);
    QApplication::setWindowIcon(icon);
    QtTray tray(icon);
    Platform platform{system.clock(), system.pointer(), system.idle(), system.power(), system.shell(), system.processes(),
                      tray, tray, system.wake(), system.version(), files, desktop, pictures};

    system.setCommandWait([&loop](const std::function<void(QEventLoop&)>& arrange) { loop.runCommandWait(arrange); });
    QtViewFactory views;
    tray.setActivationHandler(showMainWindow);
    instance.setShowHandler(showMainWindow);
    instance.setHandOverHandler([] {
        if (Application::hasCurrent()) userEvent([] { Application::current().Quit(); });
    });
    // The icon goes to the tray that is there, or that starts later: a
    // StatusNotifier host once the session bus answers, else the X tray.
    tray.show(buses.session, &buses.system);
    quitSignals.listen();
    DisplayLoss displayLoss;  // the display gone: one save, then status 1
    const int status = Main(platform, loop, &views);
    quitSignals.ignoreFromNowOn();  // what follows is teardown, after the save
    armExitDeadline(status);        // which ends soon, whatever a thread does
    return status;
}
