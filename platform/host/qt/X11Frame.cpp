/*
 * Writes the _MOTIF_WM_HINTS property of a window's native X11 window so that its frame offers
 * exactly the chosen buttons and functions. The window manager reads the property's first word to
 * know which of the next two words apply; both are marked here, so the listed functions and
 * decorations are all the frame gets. Moving, the border, the title and the window menu are always
 * kept; close, minimize, maximize and resize are added only when asked for.
 */
#include "platform/host/qt/X11Frame.h"

#include <QGuiApplication>
#include <QWidget>

// Xlib last: its macros would rename words in Qt's headers.
#include <X11/Xlib.h>

namespace {
// The Motif window manager hints, as window managers read them.
constexpr unsigned long kHasFunctions = 1, kHasDecorations = 2;
constexpr unsigned long kFunctionResize = 2, kFunctionMove = 4, kFunctionMinimize = 8, kFunctionMaximize = 16,
                        kFunctionClose = 32;
constexpr unsigned long kDecorBorder = 2, kDecorResizeHandles = 4, kDecorTitle = 8, kDecorMenu = 16,
                        kDecorMinimize = 32, kDecorMaximize = 64;
}  // namespace

void showFrameButtons(QWidget& window, const FrameButtons& buttons) {
    const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* display = x11 ? x11->display() : nullptr;
    // Off X11, or before Qt has made the native window (id 0), there is nothing to write.
    if (!display || !window.internalWinId()) return;
    unsigned long functions = kFunctionMove;
    unsigned long decorations = kDecorBorder | kDecorTitle | kDecorMenu;
    // Close is only a function in these hints: no decoration bit goes with it.
    if (buttons.close) functions |= kFunctionClose;
    if (buttons.minimize) {
        functions |= kFunctionMinimize;
        decorations |= kDecorMinimize;
    }
    if (buttons.maximize) {
        functions |= kFunctionMaximize;
        decorations |= kDecorMaximize;
    }
    // Leaving out resize drops both the function and the handles, which Qt's own hints would
    // otherwise keep even on a fixed-size window.
    if (buttons.resize) {
        functions |= kFunctionResize;
        decorations |= kDecorResizeHandles;
    }
    // flags, functions, decorations, input mode, status; 32-bit items are longs to Xlib.
    const long hints[5] = {static_cast<long>(kHasFunctions | kHasDecorations), static_cast<long>(functions),
                           static_cast<long>(decorations), 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // PropModeReplace overwrites any hints Qt wrote, in full; the type atom is the property's own
    // name, as window managers expect.
    XChangeProperty(display, window.internalWinId(), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(hints), 5);
    // Sends the request now rather than whenever Xlib next flushes.
    XFlush(display);
}
