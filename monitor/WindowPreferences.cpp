// The main window's behaviour: opening with the saved choices, the corner,
// Clear, Enabled/Disabled and option controls, hiding in place of closing, and
// saving the window's choices to the settings file.

#include "monitor/WindowPreferences.h"

#include "app/App.h"
#include "app/ClassSleep.h"
#include "app/MyCarbonApplicationEventsMBS.h"
#include "platform/framework/Application.h"
#include "platform/framework/WindowInstance.h"
#include "settings/PreferencesItem.h"

namespace {

// The first system version that offers both options' features (10.5).
constexpr std::int32_t kFirstVersionWithOptions = 10500;
// -1 means no corner is chosen. Codes 1 to 4 are the corners as locateCursor returns them, and 0
// is its "on no corner".
constexpr std::int32_t kNoCorner = -1;
// Button indices 0 to 3 of each group stand for corner codes 1 to 4.
constexpr int kCornerCount = 4;

}  // namespace

WindowPreferences::WindowPreferences() = default;

// The application-events listener is released before the keep-awake shell, in this order whatever
// the members' declaration order.
WindowPreferences::~WindowPreferences() {
    aevents.reset();
    sleepShell.reset();
}

WindowPreferences* WindowPreferences::instance() { return windowInstance<WindowPreferences>(); }

// --- availability of the two options ---

bool WindowPreferences::screenDimmingAvailable() {
    return App::instance()->cachedSystemVersion >= kFirstVersionWithOptions;
}

bool WindowPreferences::lockDesktopAvailable() {
    App& app = *App::instance();
    // The check short-circuits, so Valid is never called on a null notifier.
    return app.SleepNotifier && app.SleepNotifier->Valid() && app.cachedSystemVersion >= kFirstVersionWithOptions;
}

// The option is unchecked, greyed out and cleared, both in App and in the stored preference. This
// keeps a saved true from coming back on a system that cannot use it.
void WindowPreferences::withdrawOption(CheckBox& box, bool& field, const std::string& key) {
    box.setValue(false);
    box.setEnabled(false);
    field = false;
    App::instance()->pref->SetPrefBoolean(key, false);
}

// --- opening ---

void WindowPreferences::Event_Open() {
    App& app = *App::instance();
    // Creates the application-events listener and starts it listening. updateDockMenu later writes
    // the Dock menu's mark through it.
    aevents = std::make_unique<MyCarbonApplicationEventsMBS>();
    aevents->Listen();
    sleepShell = std::make_unique<Shell>();
    sleepShell->setMode(2);
    // The corner codes are passed by reference, so an unknown saved code is reset in App itself.
    showSavedCorner(&WindowPreferences::fadespot, app.sleepspot);
    showSavedCorner(&WindowPreferences::NeverFadeSpot, app.neverSleepSpot);
}

void WindowPreferences::showSavedCorner(RadioButton* (WindowPreferences::*group)(int), std::int32_t& code) {
    if (code == kNoCorner) return;
    if (code >= 1 && code <= kCornerCount) {
        (this->*group)(code - 1)->setValue(true);
        return;
    }
    // A code no button stands for: show no corner, and let the pass and the
    // next save see the same. (Left as it was, 0 would match "on no corner".)
    code = kNoCorner;
}

// The window always opens with Enabled chosen, whatever was in effect before.
void WindowPreferences::Activeradiobutton_Open() { Activeradiobutton()->setValue(true); }

void WindowPreferences::CheckboxEnableIdleTimer_Open() {
    CheckboxEnableIdleTimer()->setValue(App::instance()->timerActive);
}

void WindowPreferences::CheckBoxAllowScreenDimming_Open() {
    App& app = *App::instance();
    CheckBox& box = *CheckBoxAllowScreenDimming();
    // The option is withdrawn before setValue, so on an older system the box shows unchecked.
    if (app.cachedSystemVersion < kFirstVersionWithOptions) withdrawOption(box, app.screenDimActive, "screenDimActive");
    box.setValue(app.screenDimActive);
}

void WindowPreferences::CheckBoxLockScreen_Open() {
    App& app = *App::instance();
    CheckBox& box = *CheckBoxLockScreen();
    // Either cause withdraws the lock option. When both hold, the second call leaves the same
    // state.
    if (!app.SleepNotifier || !app.SleepNotifier->Valid()) withdrawOption(box, app.screenLockActive, "screenLockActive");
    if (app.cachedSystemVersion < kFirstVersionWithOptions) withdrawOption(box, app.screenLockActive, "screenLockActive");
    box.setValue(app.screenLockActive);
}

// --- Enabled and Disabled ---

std::vector<Control*> WindowPreferences::panelControls() {
    // The eleven controls that Disabled greys out and Enabled restores.
    return {CheckBoxAllowScreenDimming(), CheckboxEnableIdleTimer(),  BevelButtonAddSuspendedApps(),
            BevelButtonClearNeverSleep(), BevelButtonClearSleepNow(), BevelButtonDeleteSuspendedApps(),
            GroupBox4(),                  GroupBox3(),                GroupBox2(),
            ListboxSuspendedApps(),       CheckBoxLockScreen()};
}

void WindowPreferences::inactiveradiobutton_Action() {
    for (Control* control : panelControls()) control->setEnabled(false);
}

void WindowPreferences::Activeradiobutton_Action() {
    for (Control* control : panelControls()) {
        bool enabled = true;
        // Enabled re-applies the same availability tests as opening, and enables Delete only while
        // a row is selected, as ListboxSuspendedApps_Change does.
        if (control == CheckBoxAllowScreenDimming()) enabled = screenDimmingAvailable();
        else if (control == CheckBoxLockScreen()) enabled = lockDesktopAvailable();
        else if (control == BevelButtonDeleteSuspendedApps()) enabled = ListboxSuspendedApps()->SelCount() != 0;
        control->setEnabled(enabled);
    }
}

// --- corners ---

bool WindowPreferences::fadespot_MouseDown(RadioButton& button, int, int) {
    // A click on an already checked corner clears it first. Returning false leaves the click to
    // the framework's own handling.
    if (button.Value()) button.setValue(false);
    return false;
}

bool WindowPreferences::NeverFadeSpot_MouseDown(RadioButton& button, int, int) {
    if (button.Value()) button.setValue(false);
    return false;
}

void WindowPreferences::BevelButtonClearSleepNow_Action() {
    // App's code is cleared at once, so the pass stops acting on the corner before the next save.
    // The buttons are unchecked so that the save also reads -1.
    App::instance()->sleepspot = kNoCorner;
    for (int i = 0; i < kCornerCount; ++i) fadespot(i)->setValue(false);
}

void WindowPreferences::BevelButtonClearNeverSleep_Action() {
    App::instance()->neverSleepSpot = kNoCorner;
    for (int i = 0; i < kCornerCount; ++i) NeverFadeSpot(i)->setValue(false);
}

// --- options ---

void WindowPreferences::CheckBoxAllowScreenDimming_Action() {
    App& app = *App::instance();
    app.screenDimActive = CheckBoxAllowScreenDimming()->Value();
    app.pref->SetPrefBoolean("screenDimActive", app.screenDimActive);
}

void WindowPreferences::CheckBoxLockScreen_Action() {
    App& app = *App::instance();
    app.screenLockActive = CheckBoxLockScreen()->Value();
    app.pref->SetPrefBoolean("screenLockActive", app.screenLockActive);
}

// --- saving ---

void WindowPreferences::savePreferenceChanges() {
    App& app = *App::instance();
    // Both groups start from no corner. If more than one button in a group is checked, the highest
    // index wins. For example, only fadespot(1) checked gives sleepspot 2.
    app.sleepspot = kNoCorner;
    app.neverSleepSpot = kNoCorner;
    for (int i = 0; i < kCornerCount; ++i) {
        if (fadespot(i)->Value()) app.sleepspot = i + 1;
        if (NeverFadeSpot(i)->Value()) app.neverSleepSpot = i + 1;
    }
    app.pref->SetPrefNumber("SleepSpot", app.sleepspot);
    app.pref->SetPrefNumber("NeverSleepSpot", app.neverSleepSpot);
    app.pref->SetPrefBoolean("TimerActive", CheckboxEnableIdleTimer()->Value());
    app.pref->SetPrefString("suspendedApps", app.suspendedApps);
    // The idle-timer choice is stored in the preferences and also given to App, which the pass
    // reads directly.
    app.timerActive = CheckboxEnableIdleTimer()->Value();
    app.pref->WritePrefFile();
}

// --- window events and menu ---

bool WindowPreferences::Event_CancelClose(bool appQuitting) {
    // While quitting, the close goes ahead. Otherwise the window saves, marks itself inactive,
    // hides, and returns true to cancel the close, so the window lives on.
    if (appQuitting) return false;
    savePreferenceChanges();
    App::instance()->PrefWindowActive = 0;
    Hide();
    return true;
}

bool WindowPreferences::FileClose_Action() {
    savePreferenceChanges();
    App::instance()->PrefWindowActive = 0;
    Hide();
    return true;
}

void WindowPreferences::Event_Close() { savePreferenceChanges(); }

void WindowPreferences::Event_Deactivate() { savePreferenceChanges(); }

// Every mouse movement over the window saves the choices and rewrites the settings file.
void WindowPreferences::Event_MouseMove(int, int) { savePreferenceChanges(); }

void WindowPreferences::Event_Activate() {
    App::instance()->PrefWindowActive = 1;
    // The Add menu is rebuilt from the processes running at each activation.
    refreshAddSuspendedButton();
}

void WindowPreferences::AddMenuHandlers() {
    AddMenuHandler("FileClose", [this] { return FileClose_Action(); });
}

void WindowPreferences::Event_EnableMenuItems() {
    MenuBar* bar = Application::current().menuBar();
    // The menu item is enabled only when a menu bar exists and it holds a FileClose item.
    if (MenuItem* close = bar ? bar->find("FileClose") : nullptr) close->setEnabled(true);
}
