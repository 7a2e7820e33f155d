/*
 * Overwrites the native window's _NET_WM_NAME with an empty UTF-8 string, straight through Xlib,
 * so the desktop shows no name for it.
 */
#include "platform/host/qt/X11Title.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros would rename words in Qt's headers.
#include <X11/Xlib.h>

void showEmptyTitle(QWidget& window) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    if (!display || !window.internalWinId()) return;
    // Format 8 with a count of 0 stores zero bytes, and PropModeReplace drops the name Qt had set.
    XChangeProperty(display, window.internalWinId(), XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(""), 0);
    XFlush(display);
}
