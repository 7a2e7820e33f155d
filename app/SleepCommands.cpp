/*
 * Turns each sleep command into one call to record, which sets the main window's radio buttons and
 * App's suspension mode and deadline together.
 */
#include "app/SleepCommands.h"

#include "app/App.h"
#include "monitor/WindowPreferences.h"

namespace SleepCommands {

namespace {

void record(bool disabled, std::int32_t mode, double deadline) {
    WindowPreferences* window = WindowPreferences::instance();
    window->Activeradiobutton()->setValue(!disabled);
    window->inactiveradiobutton()->setValue(disabled);
    App& app = *App::instance();
    app.disableSleepMode = mode;
    app.disableSleepTime = deadline;
}

}  // namespace

void disableSleep() { record(true, kModeDisabled, 0); }

void resumeSleep() { record(false, kModeNone, 0); }

void suspendSleep(const TimedSuspension& suspension, double now) {
    record(false, suspension.mode, now + suspension.seconds);
}

// Resuming first clears any disable or suspension; doSleep then zeroes the mode and deadline again
// itself.
void sleepNow() {
    resumeSleep();
    App::instance()->doSleep();
}

}  // namespace SleepCommands
