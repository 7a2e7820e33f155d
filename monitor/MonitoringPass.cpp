// The monitoring pass, run about every 500 ms for the program's whole life: it
// carries out "Disabled" and the timed suspensions, acts on the hot corners,
// the listed applications and the own idle timer, and refreshes the Dock badge,
// the Dock menu's mark and the status line.

#include "monitor/WindowPreferences.h"

#include "app/App.h"
#include "app/MyCarbonApplicationEventsMBS.h"
#include "monitor/StatusTexts.h"
#include "monitor/WindowSleepCornerDelay.h"
#include "platform/framework/Date.h"
#include "platform/framework/System.h"
#include "platform/framework/Text.h"

namespace {

std::string minutesText(double minutes) {
    return StatusText::kSleepIn + Format(minutes, "###.00") + StatusText::kMinutes;
}

}  // namespace

void WindowPreferences::TimerMain_Action() {
    main();
    TimerMain()->setMode(1);
}

void WindowPreferences::main() {
    App& app = *App::instance();
    const double now = Date().TotalSeconds();

    app.updateDockBadge();
    updateDockMenu();
    app.sleepInactive = 0;

    // "Disabled": kept awake without end, and nothing else is looked at.
    if (inactiveradiobutton()->Value()) {
        app.disableSleepMode = 1;
        app.disableSleepTime = 0;
        doDontSleep(1);
        if (Visible()) LabelSleepTime()->setText(StatusText::kDisabled);
        return;
    }

    // A pending (or spent) hot-corner delay ends with the first movement seen.
    if (app.sleepCornerDelayActive == 1 && checkCursorMovement() == 1) {
        app.sleepCornerDelayActive = 0;
        WindowSleepCornerDelay::instance()->Close();
    }

    // Hot corners; a corner chosen in both groups acts as neither.
    if (app.sleepspot != app.neverSleepSpot) {
        const std::int32_t corner = locateCursor();
        const std::int32_t moved = checkCursorMovement();
        if (corner == app.neverSleepSpot) {
            keepAwakeAsConfigured();
            if (Visible()) LabelSleepTime()->setText(StatusText::kInactive);
            app.disableSleepMode = 0;
            app.disableSleepTime = 0;
            return;
        }
        if (corner == app.sleepspot && moved == 1) {
            WindowSleepCornerDelay::instance()->init();
            app.disableSleepMode = 0;
            app.disableSleepTime = 0;
            return;
        }
    }

    // A timed suspension: in force up to and including its deadline.
    if (app.disableSleepMode > 1) {
        if (app.disableSleepTime < now) {
            app.disableSleepMode = 0;
            app.disableSleepTime = 0;
            return;
        }
        keepAwakeAsConfigured();
        if (Visible()) LabelSleepTime()->setText(minutesText((app.disableSleepTime - now) / 60));
        return;
    }

    // A listed application in front.
    if (CheckSuspendedApps() == 1) {
        keepAwakeAsConfigured();
        LabelSleepTime()->setText(StatusText::kInactive);
        return;
    }

    // The system's own sleep setting, and the own idle timer, which fires once
    // each time the idle time crosses the setting.
    const double setting = static_cast<double>(app.getCPUSleepTime());
    const double idle = app.getMinutesIdle();
    if (Visible()) {
        if (setting != 0 && setting >= idle) LabelSleepTime()->setText(minutesText(setting - idle));
        else if (setting == 0) LabelSleepTime()->setText(StatusText::kNever);
    }
    if (idle < setting) app.lastMinutesIdle = idle;
    if (app.timerActive && idle >= setting && app.lastMinutesIdle < setting) {
        app.lastMinutesIdle = idle;
        LabelSleepTime()->setText(StatusText::kSleepingNow);
        app.doSleep();
    }
}

void WindowPreferences::keepAwakeAsConfigured() { doDontSleep(App::instance()->screenDimActive ? 5 : 1); }

std::int32_t WindowPreferences::locateCursor() {
    const ScreenSize screen = Screen(0);
    const int w = screen.Width;
    const int h = screen.Height;
    const int x = System::MouseX();
    const int y = System::MouseY();
    if (x == 0 && y == 0) return 1;
    if (x == w - 1 && y == 0) return 2;
    if (x == w - 1 && y == h - 1) return 3;
    if (x == 0 && y == h - 1) return 4;
    return 0;
}

std::int32_t WindowPreferences::checkCursorMovement() {
    App& app = *App::instance();
    const int x = System::MouseX();
    const int y = System::MouseY();
    if (x != app.lastMouseX || y != app.lastMouseY) {
        app.lastMouseX = x;
        app.lastMouseY = y;
        return 1;
    }
    return 0;
}

void WindowPreferences::updateDockMenu() {
    aevents->checkedMenuItem = inactiveradiobutton()->Value() ? 1 : App::instance()->disableSleepMode;
}
