#include "app/App.h"

#include "app/ClassSleep.h"
#include "app/LibraryModule.h"
#include "monitor/WindowPreferences.h"
#include "platform/framework/PowerMBS.h"
#include "platform/framework/Shell.h"
#include "settings/PreferencesItem.h"

namespace {

// The system's own command lines; the host carries each out on its own system.
constexpr const char* kLockDesktopCommand =
    "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";
constexpr const char* kSleepCommand = "/usr/bin/pmset sleepnow";
constexpr const char* kSleepCommandBefore10_5 = "/usr/bin/osascript -e 'tell application \"Finder\" to sleep'";

constexpr std::int32_t kVersion10_5 = 10500;

}  // namespace

App::App() = default;

App::~App() = default;

App* App::instance() { return static_cast<App*>(&Application::current()); }

void App::Event_NewDocument() {
    pref = std::make_unique<PreferencesItem>();
    pref->initApplicationSupportPrefFile("Slumbrix");
    sleepspot = pref->GetPrefNumber("SleepSpot", 2);
    neverSleepSpot = pref->GetPrefNumber("NeverSleepSpot", 3);
    timerActive = pref->GetPrefBoolean("TimerActive", false);
    suspendedApps = pref->GetPrefString("suspendedApps", "");
    screenDimActive = pref->GetPrefBoolean("screenDimActive", false);
    screenLockActive = pref->GetPrefBoolean("screenLockActive", false);

    cachedSystemVersion = LibraryModule::GetSystemVersion();

    SleepNotifier = std::make_unique<ClassSleep>();
    if (SleepNotifier->Valid()) SleepNotifier->setCallEvents(true);

    WindowPreferences::instance()->Show();
}

void App::doSleep() {
    // One request, one sleep. While the lock waits for the screen locker the
    // user's keys and menus act, and the program's own calls that come due
    // meanwhile (a hot-corner delay, the idle timer's pass) run right after
    // the sleep command: a request among them would put the machine to sleep
    // again as it wakes, so a sleep under way ignores them.
    if (sleepUnderWay_) return;
    sleepUnderWay_ = true;
    AppCalledSleep = 1;
    const std::uint64_t thisSleep = ++sleepsStarted_;
    Shell shell;
    if (screenLockActive) shell.Execute(kLockDesktopCommand);
    // A refusal that comes after the sleep command stopped waiting is a
    // refusal all the same; once a later sleep has started, that one's own
    // outcome counts instead.
    shell.onLateAnswer = [this, thisSleep](int errorCode) {
        if (errorCode != 0 && thisSleep == sleepsStarted_) AppCalledSleep = 0;
    };
    std::int32_t version = LibraryModule::GetSystemVersion();
    shell.Execute(version < kVersion10_5 ? kSleepCommandBefore10_5 : kSleepCommand);
    // A refused sleep brings no wake of its own, so the next wake is not ours.
    // One that went unanswered may still come: the flag stays until its
    // answer says otherwise.
    const int outcome = shell.ErrorCode();
    if (outcome != 0 && outcome != Shell::kNoAnswer) AppCalledSleep = 0;
    disableSleepMode = 0;
    disableSleepTime = 0;
    afterDueCalls([this] { sleepUnderWay_ = false; });
}

void App::doLockDesktop() {
    Shell shell;
    if (screenLockActive) shell.Execute(kLockDesktopCommand);
}

double App::getMinutesIdle() {
    std::uint64_t nanoseconds = MacGlobalIdleTimeMBS();
    return static_cast<double>(nanoseconds) / 1000000000.0 / 60.0;
}

std::int32_t App::getCPUSleepTime() { return IOPMMBS().MinutesToSleep(); }

void App::updateDockBadge() {
    if (cachedSystemVersion < kVersion10_5) return;
    NSDockTileMBS tile = NSApplicationMBS().dockTile();
    tile.setBadgeLabel(sleepInactive == 1 ? "Sleep Off" : "");
}
