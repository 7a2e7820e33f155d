#pragma once

// Whether an X tray (XEmbed) runs on the application's display: the tray's
// manager selection of its default screen has an owner. Asked of the X
// server directly, since Qt's own answer (QSystemTrayIcon::
// isSystemTrayAvailable) would fix Qt's choice of tray kind for the run.
bool xTrayRuns();
