#pragma once

class QWidget;

// The title-bar buttons and functions a window's frame offers.
struct FrameButtons {
    bool close = true;
    bool minimize = true;
    bool maximize = true;
    bool resize = true;
};

// Tells the window manager which buttons and functions the shown top-level
// window's frame has (_MOTIF_WM_HINTS). Qt's own hints always allow resizing
// and show resize handles, even for a window of fixed size. Call it whenever
// Qt may have written its own: after the native window is made or its flags
// change, before it is mapped. Nothing on another platform than X11.
void showFrameButtons(QWidget& window, const FrameButtons& buttons);
