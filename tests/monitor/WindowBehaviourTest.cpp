// The main window as the user works it: opening with the saved choices, the
// Enabled/Disabled panel, corners, Clear buttons, option boxes, saving, and
// hiding in place of closing.

#include <vector>

#include "tests/monitor/MonitorFixture.h"

namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

// --- opening ---

struct OpeningCase {
    const char* name;
    // Written to the store before start(); an empty list stores nothing.
    Settings stored;
    // When set, useSystem10_4_11() runs before start().
    bool oldSystem;      // 10.4.11
    // Passed to the fake wake notifier before start().
    bool wakeValid;
    int sleepCornerOn;   // index of the fadespot button on, -1 for none
    // Same encoding as sleepCornerOn, for the NeverFadeSpot group.
    int neverCornerOn;
    // Expected app fields. A button index i stands for code i + 1, for example fadespot(1) for
    // sleepspot 2; -1 is no corner.
    std::int32_t sleepspot, neverSleepSpot;
    bool idleTimerTicked;
    bool dimTicked, dimUsable;
    // "Ticked" is the box's Value(), "usable" its Enabled().
    bool lockTicked, lockUsable;
    // What the store holds for the two options after opening ("" when absent).
    const char* dimStored;
    const char* lockStored;
};

// With no stored settings, button 1 (code 2) and button 2 (code 3) open on. An option that can't
// be offered opens unticked and disabled, and "false" is written into the store: on 10.4.11 both
// options are withdrawn, and with an invalid wake notifier only the lock option is. The corner
// codes 7, -5, 0 and "garbage" all open as -1 with no button on.
const OpeningCase kOpeningCases[] = {
    {"FirstStart", {}, false, true, 1, 2, 2, 3, false, false, true, false, true, "", ""},
    {"SavedChoices",
     {{"SleepSpot", "4"}, {"NeverSleepSpot", "1"}, {"TimerActive", "true"}, {"screenDimActive", "true"},
      {"screenLockActive", "true"}},
     false, true, 3, 0, 4, 1, true, true, true, true, true, "true", "true"},
    {"NoSleepCorner", {{"SleepSpot", "-1"}}, false, true, -1, 2, -1, 3, false, false, true, false, true, "", ""},
    {"BothCornersNone", {{"SleepSpot", "-1"}, {"NeverSleepSpot", "-1"}}, false, true, -1, -1, -1, -1, false, false,
     true, false, true, "", ""},
    {"SystemBefore10_5",
     {{"screenDimActive", "true"}, {"screenLockActive", "true"}},
     true, true, 1, 2, 2, 3, false, false, false, false, false, "false", "false"},
    {"WakeNotifierNotValid",
     {{"screenDimActive", "true"}, {"screenLockActive", "true"}},
     false, false, 1, 2, 2, 3, false, true, true, false, false, "true", "false"},
    // A damaged file: corner codes no button stands for open with no corner on.
    {"DamagedCornerCodes", {{"SleepSpot", "7"}, {"NeverSleepSpot", "-5"}}, false, true, -1, -1, -1, -1, false,
     false, true, false, true, "", ""},
    {"CornerCodeZero", {{"SleepSpot", "garbage"}, {"NeverSleepSpot", "0"}}, false, true, -1, -1, -1, -1, false,
     false, true, false, true, "", ""},
};

class OpeningTest : public MonitorTest, public ::testing::WithParamInterface<OpeningCase> {};

// Walks the four buttons of one group through the member-function pointer. It returns the index of
// the button that is on, or -1 if none is. If two are on, the test fails and the later index is
// returned.
int onIndex(RadioButton* (WindowPreferences::*group)(int), WindowPreferences& w) {
    int on = -1;
    for (int i = 0; i < 4; ++i) {
        if ((w.*group)(i)->Value()) {
            EXPECT_EQ(on, -1) << "two corners on in one group";
            on = i;
        }
    }
    return on;
}

TEST_P(OpeningTest, ShowsTheSavedChoicesWithEnabledOnAndUnavailableOptionsWithdrawn) {
    const OpeningCase& c = GetParam();
    // Settings and system are set up before start(), because opening reads them.
    if (!c.stored.empty()) program.storeSettings(c.stored);
    if (c.oldSystem) useSystem10_4_11();
    fake().wake.setValid(c.wakeValid);
    start();

    // Enabled is on at every opening, whatever was stored.
    EXPECT_TRUE(window().Activeradiobutton()->Value());
    EXPECT_FALSE(window().inactiveradiobutton()->Value());
    EXPECT_EQ(onIndex(&WindowPreferences::fadespot, window()), c.sleepCornerOn);
    EXPECT_EQ(onIndex(&WindowPreferences::NeverFadeSpot, window()), c.neverCornerOn);
    EXPECT_EQ(app().sleepspot, c.sleepspot);
    EXPECT_EQ(app().neverSleepSpot, c.neverSleepSpot);
    EXPECT_EQ(window().CheckboxEnableIdleTimer()->Value(), c.idleTimerTicked);
    EXPECT_EQ(window().CheckBoxAllowScreenDimming()->Value(), c.dimTicked);
    EXPECT_EQ(window().CheckBoxAllowScreenDimming()->Enabled(), c.dimUsable);
    EXPECT_EQ(app().screenDimActive, c.dimTicked);
    EXPECT_EQ(window().CheckBoxLockScreen()->Value(), c.lockTicked);
    EXPECT_EQ(window().CheckBoxLockScreen()->Enabled(), c.lockUsable);
    EXPECT_EQ(app().screenLockActive, c.lockTicked);
    // An empty result means the key is absent from the store.
    EXPECT_EQ(app().pref->GetPrefString("screenDimActive", ""), c.dimStored);
    EXPECT_EQ(app().pref->GetPrefString("screenLockActive", ""), c.lockStored);

    // Nothing reaches the file until the window saves; then it holds what the window shows.
    window().moveMouse(20, 20);
    // A corner with no button on is written as "-1". Damaged codes are replaced by that at the
    // first save.
    EXPECT_EQ(fileSetting("SleepSpot"), std::to_string(c.sleepspot));
    EXPECT_EQ(fileSetting("NeverSleepSpot"), std::to_string(c.neverSleepSpot));
}

INSTANTIATE_TEST_SUITE_P(Cases, OpeningTest, ::testing::ValuesIn(kOpeningCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stored SleepSpot of 0 opens as no corner. Pointer movement and passes must then never open the
// delay window or sleep, even after a further 3000 ms.
TEST_F(MonitorTest, AfterADamagedCornerCodeNoCornerActs) {
    program.storeSettings({{"SleepSpot", "0"}});
    start();
    pointAway();
    passes(4);  // the pointer moves about on no corner
    pointAway(7);
    passes(4);
    EXPECT_FALSE(delayWindowOpen());
    EXPECT_EQ(app().sleepCornerDelayActive, 0);
    advance(3000);
    EXPECT_EQ(sleepCommands(), 0);
}

// --- Enabled and Disabled ---

std::vector<Control*> panel(WindowPreferences& w) {
    // The eleven controls that Disabled turns off. The corner radio buttons are not listed; they
    // are cut off through their disabled group boxes.
    return {w.CheckBoxAllowScreenDimming(), w.CheckboxEnableIdleTimer(),  w.BevelButtonAddSuspendedApps(),
            w.BevelButtonClearNeverSleep(), w.BevelButtonClearSleepNow(), w.BevelButtonDeleteSuspendedApps(),
            w.GroupBox4(),                  w.GroupBox3(),                w.GroupBox2(),
            w.ListboxSuspendedApps(),       w.CheckBoxLockScreen()};
}

struct PanelCase {
    const char* name;
    bool oldSystem;
    bool wakeValid;
    bool rowSelected;
    bool dimEnabled, lockEnabled, deleteEnabled;
};

// Enabled restores each control except three. Dimming and locking follow the same availability as
// at opening, with locking also needing a valid wake notifier. Delete follows the row selection
// kept from before.
const PanelCase kPanelCases[] = {
    {"AllAvailable", false, true, false, true, true, false},
    {"RowSelected", false, true, true, true, true, true},
    {"NoWakeNotifier", false, false, true, true, false, true},
    {"SystemBefore10_5", true, true, false, false, false, false},
};

class PanelTest : public MonitorTest, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(PanelTest, DisabledSwitchesTheElevenPanelControlsOffAndEnabledBackByTheirRules) {
    const PanelCase& c = GetParam();
    // Two entries are stored so that row 1 exists to select.
    program.storeSettings({{"suspendedApps", "Mail<|>Preview<|>"}});
    if (c.oldSystem) useSystem10_4_11();
    fake().wake.setValid(c.wakeValid);
    start();
    if (c.rowSelected) window().ListboxSuspendedApps()->selectRow(1);

    window().inactiveradiobutton()->click();
    EXPECT_TRUE(window().inactiveradiobutton()->Value());
    EXPECT_FALSE(window().Activeradiobutton()->Value());
    for (Control* control : panel(window())) EXPECT_FALSE(control->Enabled()) << control->Name();
    // The corner buttons sit in disabled group boxes: a click does nothing.
    window().fadespot(0)->click();
    EXPECT_FALSE(window().fadespot(0)->Value());
    // The corner that was on stays on; the disabled panel kept the click from changing the group.
    EXPECT_TRUE(window().fadespot(1)->Value());
    // The Enabled button stays usable, so the user can always switch back.
    EXPECT_TRUE(window().Activeradiobutton()->usable());

    window().Activeradiobutton()->click();
    EXPECT_TRUE(window().Activeradiobutton()->Value());
    for (Control* control : panel(window())) {
        // True unless one of the three rules below applies.
        bool expected = true;
        if (control == window().CheckBoxAllowScreenDimming()) expected = c.dimEnabled;
        if (control == window().CheckBoxLockScreen()) expected = c.lockEnabled;
        if (control == window().BevelButtonDeleteSuspendedApps()) expected = c.deleteEnabled;
        EXPECT_EQ(control->Enabled(), expected) << control->Name();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PanelTest, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartedMonitorTest, EnabledAndDisabledTouchNoSuspensionState) {
    // Disabled and Enabled must leave these two fields exactly as set.
    app().disableSleepMode = 3;
    app().disableSleepTime = 1234;
    window().inactiveradiobutton()->click();
    window().Activeradiobutton()->click();
    EXPECT_EQ(app().disableSleepMode, 3);
    EXPECT_EQ(app().disableSleepTime, 1234);
}

// --- corners and Clear ---

TEST_F(StartedMonitorTest, ClickingTheCornerThatIsOnLeavesItsGroupWithNoCorner) {
    // Clicking the button that is on turns it off, leaving the group empty. The never-sleep group
    // is untouched.
    window().fadespot(1)->click();
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(window().fadespot(i)->Value()) << i;
    EXPECT_TRUE(window().NeverFadeSpot(2)->Value());
    // The app field still holds the old code, because a corner click reaches the pass only through
    // a save.
    EXPECT_EQ(app().sleepspot, 2);  // reaches the pass only with the next save
    window().moveMouse(5, 5);
    EXPECT_EQ(app().sleepspot, -1);
    EXPECT_EQ(fileSetting("SleepSpot"), "-1");
}

TEST_F(StartedMonitorTest, ClickingAnotherCornerChoosesItAtTheNextSave) {
    window().NeverFadeSpot(0)->click();
    EXPECT_TRUE(window().NeverFadeSpot(0)->Value());
    EXPECT_FALSE(window().NeverFadeSpot(2)->Value());
    // Still the old code 3 until deactivation saves.
    EXPECT_EQ(app().neverSleepSpot, 3);
    window().deactivate();
    EXPECT_EQ(app().neverSleepSpot, 1);
    EXPECT_EQ(fileSetting("NeverSleepSpot"), "1");
    // The pass uses the new corner.
    pointAtCorner(1);
    passes();
    EXPECT_EQ(status(), StatusText::kInactive);
}

TEST_F(StartedMonitorTest, ClearActsOnThePassAtOnceAndReachesTheFileAtTheNextSave) {
    // Clear, unlike a corner click, sets the app field at once. The unchanged write count shows it
    // saves nothing.
    const int writes = fileWrites();
    window().BevelButtonClearSleepNow()->click();
    EXPECT_EQ(app().sleepspot, -1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(window().fadespot(i)->Value()) << i;
    EXPECT_EQ(app().neverSleepSpot, 3);
    EXPECT_TRUE(window().NeverFadeSpot(2)->Value());
    EXPECT_EQ(fileWrites(), writes);

    pointAtCorner(2);  // the old sleep corner no longer acts
    passes();
    EXPECT_FALSE(delayWindowOpen());

    // The save writes both codes: the cleared -1 and the untouched 3.
    window().moveMouse(1, 1);
    EXPECT_EQ(fileSetting("SleepSpot"), "-1");
    EXPECT_EQ(fileSetting("NeverSleepSpot"), "3");
}

TEST_F(StartedMonitorTest, ClearUnderTheNeverSleepCornersLeavesTheSleepCorner) {
    window().BevelButtonClearNeverSleep()->click();
    EXPECT_EQ(app().neverSleepSpot, -1);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(window().NeverFadeSpot(i)->Value()) << i;
    EXPECT_EQ(app().sleepspot, 2);
    EXPECT_TRUE(window().fadespot(1)->Value());
}

// --- option boxes ---

TEST_F(StartedMonitorTest, OptionBoxesSetTheirFieldAndStoreAtOnceAndReachTheFileWithTheNextSave) {
    // Each option box sets its app field and its store entry at once. The file has no key until a
    // save, hence std::nullopt.
    window().CheckBoxAllowScreenDimming()->click();
    window().CheckBoxLockScreen()->click();
    EXPECT_TRUE(app().screenDimActive);
    EXPECT_TRUE(app().screenLockActive);
    EXPECT_EQ(app().pref->GetPrefString("screenDimActive", ""), "true");
    EXPECT_EQ(app().pref->GetPrefString("screenLockActive", ""), "true");
    EXPECT_EQ(fileSetting("screenDimActive"), std::nullopt);

    window().moveMouse(3, 3);
    EXPECT_EQ(fileSetting("screenDimActive"), "true");
    EXPECT_EQ(fileSetting("screenLockActive"), "true");

    // Unticking writes "false"; the key stays in the store.
    window().CheckBoxLockScreen()->click();
    EXPECT_FALSE(app().screenLockActive);
    EXPECT_EQ(app().pref->GetPrefString("screenLockActive", ""), "false");
}

TEST_F(StartedMonitorTest, TheIdleTimerBoxReachesTheAppOnlyWithTheNextSave) {
    window().CheckboxEnableIdleTimer()->click();
    // Unlike the option boxes, the idle timer box changes app().timerActive only when a save reads
    // it.
    EXPECT_FALSE(app().timerActive);
    window().moveMouse(3, 3);
    EXPECT_TRUE(app().timerActive);
    EXPECT_EQ(fileSetting("TimerActive"), "true");
}

// --- saving ---

TEST_F(StartedMonitorTest, SavingSetsTheFourKeysInOrderAndRewritesTheFile) {
    // Set directly on the app, so the save is shown to write whatever the field holds.
    app().suspendedApps = "Mail<|>";
    window().CheckboxEnableIdleTimer()->click();
    const int writes = fileWrites();
    // One direct save is one file write.
    window().savePreferenceChanges();
    EXPECT_EQ(fileWrites(), writes + 1);
    EXPECT_TRUE(app().timerActive);

    // A fresh PreferencesItem reads the file through the fake file system, to see the keys in the
    // order written. Entry 0 is skipped; entries 1 to 4 must be these four keys, with codes 2 and
    // 3 from the opening defaults.
    PreferencesItem store(fake().files);
    store.initApplicationSupportPrefFile("Slumbrix");
    // At least five entries keep the slices up to begin() + 5 in range.
    ASSERT_GE(store.prefNames.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(store.prefNames.begin() + 1, store.prefNames.begin() + 5),
              (std::vector<std::string>{"SleepSpot", "NeverSleepSpot", "TimerActive", "suspendedApps"}));
    EXPECT_EQ(std::vector<std::string>(store.prefItems.begin() + 1, store.prefItems.begin() + 5),
              (std::vector<std::string>{"2", "3", "true", "Mail<|>"}));
}

TEST_F(StartedMonitorTest, SavingTakesTheHighestIndexWhenSeveralCornersOfAGroupAreOn) {
    // The framework lets one button per container be on; moving one button to
    // another container shows the rule of the save itself.
    window().fadespot(0)->setParent(window().GroupBox2());
    // Button 0 now sits in another container, so turning on button 3 does not turn it off, and
    // both are on.
    window().fadespot(0)->setValue(true);
    window().fadespot(3)->setValue(true);
    ASSERT_TRUE(window().fadespot(0)->Value());
    window().savePreferenceChanges();
    // Index 3 is taken over index 0, giving code 4.
    EXPECT_EQ(app().sleepspot, 4);
}

TEST_F(StartedMonitorTest, SavesOnDeactivationAndOnEveryMouseMovement) {
    int writes = fileWrites();
    // Each deactivation saves once; activation does not save.
    window().deactivate();
    EXPECT_EQ(fileWrites(), ++writes);
    window().activate();
    EXPECT_EQ(fileWrites(), writes);
    window().moveMouse(10, 10);
    window().moveMouse(11, 10);
    // Each mouse movement saves, even a one-pixel move.
    EXPECT_EQ(fileWrites(), writes + 2);
}

// --- hiding instead of closing ---

class HidingTest : public StartedMonitorTest, public ::testing::WithParamInterface<const char*> {
protected:
    // Any value other than "CloseBox" or "FileClose" presses Cmd+W; "CommandW" takes that branch.
    void hideTheWay(const std::string& how) {
        if (how == "CloseBox") window().closeBox();
        else if (how == "FileClose") EXPECT_TRUE(app().chooseMenuItem("FileClose"));
        else EXPECT_TRUE(app().pressShortcut("Cmd+W"));
    }
};

TEST_P(HidingTest, HidesSavesAndLetsThePassesGoOn) {
    // Kept to show that hiding keeps the same window object rather than making a new one.
    WindowPreferences* before = &window();
    window().NeverFadeSpot(0)->click();
    const int writes = fileWrites();
    app().prepareMenus();
    EXPECT_FALSE(app().menuBar()->find("FileShowSlumbrixWindow")->Enabled());
    EXPECT_TRUE(app().menuBar()->find("FileClose")->Enabled());

    hideTheWay(GetParam());

    EXPECT_FALSE(window().Visible());
    EXPECT_TRUE(window().isOpen());
    EXPECT_EQ(&window(), before);
    EXPECT_GT(fileWrites(), writes);
    // The corner click made before hiding reaches the file, so hiding saves.
    EXPECT_EQ(fileSetting("NeverSleepSpot"), "1");
    EXPECT_EQ(app().PrefWindowActive, 0);
    app().prepareMenus();
    EXPECT_TRUE(app().menuBar()->find("FileShowSlumbrixWindow")->Enabled());

    // A timed suspension still ends while hidden.
    app().disableSleepMode = 2;
    app().disableSleepTime = program.now() + 1;
    passes(4);
    EXPECT_EQ(app().disableSleepMode, 0);

    // The show command brings the same window back and sets PrefWindowActive to 1 again.
    EXPECT_TRUE(app().chooseMenuItem("FileShowSlumbrixWindow"));
    EXPECT_TRUE(window().Visible());
    EXPECT_EQ(app().PrefWindowActive, 1);
}

INSTANTIATE_TEST_SUITE_P(Ways, HidingTest, ::testing::Values("CloseBox", "FileClose", "CommandW"));

// PrefWindowActive follows whether the window is shown, not whether it is in front.
TEST_F(StartedMonitorTest, PrefWindowActiveIsOneWhileShownAlsoBehindAnotherWindow) {
    EXPECT_EQ(app().PrefWindowActive, 1);
    window().deactivate();
    EXPECT_EQ(app().PrefWindowActive, 1);
    window().closeBox();
    EXPECT_EQ(app().PrefWindowActive, 0);
    window().Show();
    EXPECT_EQ(app().PrefWindowActive, 1);
}

class QuitTest : public StartedMonitorTest, public ::testing::WithParamInterface<bool> {};

TEST_P(QuitTest, QuittingSavesOnceAndDoesNotHideTheWindowFirst) {
    const bool hiddenFirst = GetParam();
    // Hiding saves, so the write count is taken only after the changes below.
    if (hiddenFirst) window().closeBox();
    window().fadespot(3)->click();
    window().inactiveradiobutton()->click();
    const int writes = fileWrites();
    // The window's Close event is the one last save: no hiding or deactivation
    // saves before it.
    app().Quit();
    // Exactly one write, shown or hidden, and it carries the pending corner: fadespot(3) is code
    // 4.
    EXPECT_EQ(fileWrites(), writes + 1);
    EXPECT_EQ(fileSetting("SleepSpot"), "4");
    // The window can no longer be found, so Quit closed it rather than hiding it.
    EXPECT_EQ(Application::current().findWindow(WindowPreferences::kClassFullName), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ShownOrHidden, QuitTest, ::testing::Bool());

// Disabled is not kept across a restart: the same settings file opens with Enabled on.
TEST_F(MonitorTest, DisabledDoesNotSurviveARestart) {
    start();
    window().inactiveradiobutton()->click();
    program.stop();
    start();  // the same machine and settings file
    EXPECT_TRUE(window().Activeradiobutton()->Value());
}

}  // namespace
