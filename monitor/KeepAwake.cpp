// The keep-awake engine: a user-activity report (mode 1), or the background
// "/usr/bin/pmset noidle" command (mode 5) kept alive by the passes and ended
// by a watchdog 1000 ms after the last pass that asked for it.

#include "monitor/WindowPreferences.h"

#include "app/App.h"
#include "platform/framework/PowerMBS.h"

namespace {
constexpr std::int32_t kBackgroundKeepAwake = 5;
constexpr const char* kKeepAwakeCommand = "/usr/bin/pmset noidle";
}  // namespace

void WindowPreferences::doDontSleep(std::int32_t mode) {
    App& app = *App::instance();
    if (mode < kBackgroundKeepAwake) {
        UpdateSystemActivity(mode);
        app.sleepInactive = 1;
        return;
    }
    if (mode == kBackgroundKeepAwake && !(sleepShell && sleepShell->IsRunning())) {
        sleepShell = std::make_unique<Shell>();
        sleepShell->setMode(1);
        sleepShell->Execute(kKeepAwakeCommand);
        app.sleepInactive = 1;
        TimerSleep()->setMode(1);
        return;
    }
    app.sleepInactive = 1;
    TimerSleep()->Reset();
    TimerSleep()->setMode(1);
}

void WindowPreferences::TimerSleep_Action() {
    if (sleepShell) sleepShell->Close();
}
