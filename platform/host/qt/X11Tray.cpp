/*
 * Asks the X server whether the XEmbed tray's manager selection has an owner.
 */
#include "platform/host/qt/X11Tray.h"

#include <QByteArray>
#include <QGuiApplication>

// Xlib last: its macros would rename words in Qt's headers.
#include <X11/Xlib.h>

bool xTrayRuns() {
    // qGuiApp is null before the application object exists; then there is no display to ask.
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    // The default screen 0 gives "_NET_SYSTEM_TRAY_S0".
    const QByteArray selection = "_NET_SYSTEM_TRAY_S" + QByteArray::number(DefaultScreen(display));
    return XGetSelectionOwner(display, XInternAtom(display, selection.constData(), False)) != None;
}
