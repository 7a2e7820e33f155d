// The application's menu commands and their enabled states.
#include <string>

#include "app/Addresses.h"
#include "app/App.h"
#include "app/MenuBar1.h"
#include "app/SleepCommands.h"
#include "app/WindowAbout.h"
#include "app/WindowCustomSleep.h"
#include "monitor/WindowPreferences.h"
#include "platform/framework/Date.h"

namespace {

// HelpSlumbrixHelp_Action shows this text as is in a message box.
constexpr const char* kHelpText = "Help is available by mousing over the controls in the Slumbrix window.";

// Reached through the current application's platform, so the URL and message-box commands use
// whatever desktop service the running application was attached with.
DesktopService& desktop() { return Application::current().platform().desktop; }

// Shared by the four timed Suspend items: the deadline counts from the clock read here, so
// choosing 30 minutes at time T sets disableSleepTime to T + 1800, replacing any earlier deadline.
bool suspendFromMenu(const SleepCommands::TimedSuspension& suspension) {
    double now = Date().TotalSeconds();
    SleepCommands::suspendSleep(suspension, now);
    return true;
}

}  // namespace

// Show Slumbrix Window is enabled only while PrefWindowActive is 0, and every other item always
// is. Each lookup goes by Name through the current menu bar, so every name used here must exist in
// MenuBar1's tables.
void App::Event_EnableMenuItems() {
    EditPreferences()->setEnabled(true);
    FileShowSlumbrixWindow()->setEnabled(PrefWindowActive == 0);
    EditAboutSlumbrix()->setEnabled(true);
    EditVisitQuillmere()->setEnabled(true);
    EditFollwusonTwitter()->setEnabled(true);
    HelpSlumbrixHelp()->setEnabled(true);
    SleepDisableSleep()->setEnabled(true);
    SleepSuspendSleepfor30minutes()->setEnabled(true);
    SleepSuspendSleepfor1hour()->setEnabled(true);
    SleepSuspendSleepfor2hours()->setEnabled(true);
    SleepSuspendSleepfor6hours()->setEnabled(true);
    SleepResumeSleep()->setEnabled(true);
    SleepSleepNow()->setEnabled(true);
    SleepCustom()->setEnabled(true);
}

bool App::EditPreferences_Action() {
    WindowPreferences::instance()->Show();
    return true;
}

// Show Slumbrix Window and Preferences open the same window.
bool App::FileShowSlumbrixWindow_Action() { return EditPreferences_Action(); }

bool App::EditAboutSlumbrix_Action() {
    WindowAbout::instance()->Show();
    return true;
}

bool App::HelpSlumbrixHelp_Action() {
    desktop().MsgBox(kHelpText);
    return true;
}

bool App::EditFollwusonTwitter_Action() {
    desktop().ShowURL(Addresses::kSocialPage);
    return true;
}

bool App::EditVisitQuillmere_Action() {
    desktop().ShowURL(Addresses::kProductPage);
    return true;
}

bool App::SleepDisableSleep_Action() {
    SleepCommands::disableSleep();
    return true;
}

bool App::SleepResumeSleep_Action() {
    SleepCommands::resumeSleep();
    return true;
}

bool App::SleepSuspendSleepfor30minutes_Action() { return suspendFromMenu(SleepCommands::kFor30Minutes); }
bool App::SleepSuspendSleepfor1hour_Action() { return suspendFromMenu(SleepCommands::kFor1Hour); }
bool App::SleepSuspendSleepfor2hours_Action() { return suspendFromMenu(SleepCommands::kFor2Hours); }
bool App::SleepSuspendSleepfor6hours_Action() { return suspendFromMenu(SleepCommands::kFor6Hours); }

// Resuming first means a disabled or suspended state does not outlast the sleep.
bool App::SleepSleepNow_Action() {
    SleepCommands::sleepNow();
    return true;
}

// No sleep state is written here, unlike the timed items; the choice is left to the modal
// custom-duration window.
bool App::SleepCustom_Action() {
    WindowCustomSleep::instance()->ShowModal();
    return false;
}
