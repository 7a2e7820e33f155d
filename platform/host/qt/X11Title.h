#pragma once

class QWidget;

// Qt gives a window without a title the application's name on the desktop;
// this names the shown top-level window with the empty text instead
// (_NET_WM_NAME, which window managers show before WM_NAME). Nothing on
// another platform than X11 or before the window has its native window.
void showEmptyTitle(QWidget& window);
