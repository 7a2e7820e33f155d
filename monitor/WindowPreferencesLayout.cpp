// The main window's layout: its own properties, its 28 controls and two
// timers in creation order, and the accessors that find each control by name.

#include "monitor/WindowPreferences.h"

#include "app/BundlePictures.h"
#include "monitor/StatusTexts.h"

namespace {

// Help tags. Two blanks follow each full stop inside a tag.
constexpr const char* kHelpEnabled =
    "If checked, system sleep will function as set in the Energy Saver Preferences.  "
    "Slumbrix functionality including hot corners and timers is also enabled.";
// Shown on the Disabled radio button; kHelpEnabled goes on Enabled, and kHelpIdleTimer on the
// idle-timer check box.
constexpr const char* kHelpDisabled =
    "If checked, system sleep including screen savers and dimmers is disabled.  "
    "Slumbrix functionality including hot corners and timers is also disabled.";
constexpr const char* kHelpIdleTimer =
    "Check this option to use the Slumbrix CPU Sleep timer.  "
    "If unchecked, only the OS Energy Saver timer will be used.  "
    "Try this option if your system has trouble sleeping.";
// Shared by the four sleep-corner buttons, as kHelpNeverSleepCorner is by the four never-sleep
// buttons; kHelpClear serves both Clear buttons.
constexpr const char* kHelpSleepCorner =
    "If checked, Slumbrix will put your computer to sleep when the mouse cursor is in this corner.";
constexpr const char* kHelpNeverSleepCorner =
    "If checked, Slumbrix will keep your computer awake when the mouse cursor is in this corner.";
constexpr const char* kHelpClear = "Click this button to clear the hot corners.";
constexpr const char* kHelpList =
    "This is the list of applications that Slumbrix will suspend sleep when they are active and "
    "frontmost.  The hot corners will continue to function normally.";
constexpr const char* kHelpAdd =
    "Click this button to add a process to the list of applications that Slumbrix will suspend "
    "sleep when active and frontmost.  The application to be added must be running in order to be "
    "added to the list.";
constexpr const char* kHelpDelete = "Click this button to remove the selected item from the list.";
constexpr const char* kHelpLockScreen = "When checked, Slumbrix will lock the Desktop when the system wakes.";
constexpr const char* kHelpScreenDimming =
    "When checked, the screen will be allowed to dim while CPU sleep is blocked by hot corners or "
    "active applications.";

// Set on most controls. The two Clear buttons, the status label, the list, Label1 and the dimming
// and lock check boxes never call setTextSize.
constexpr int kTextSize12 = 12;

// Places a control in its container with its bounds and tab index.
template <class C>
C* place(C* control, Control* container, int left, int top, int width, int height, int tabIndex) {
    // The container is nullptr for controls outside every group box, such as GroupBox2 and
    // GroupBox1 themselves. Returning the control lets a caller chain one more setter, such as
    // setCaption or setHelpTag.
    control->setParent(container);
    control->setBounds(left, top, width, height);
    control->setTabIndex(tabIndex);
    return control;
}

// Each corner array has this many buttons, indices 0 to 3; the two index accessors below reject
// any other index before looking a control up.
constexpr int kCornerCount = 4;

// Where one corner button goes, in its array's creation order.
struct CornerPlace {
    int index, left, top, tabIndex;
};

// Builds one corner array: four 20 x 16 buttons without caption in their group
// box, sharing a help tag and one MouseDown handler.
template <class Corner>
void addCorners(WindowPreferences& window, const char* name, GroupBox* groupBox, const char* helpTag,
                bool (WindowPreferences::*mouseDown)(RadioButton&, int, int),
                std::initializer_list<CornerPlace> places) {
    // Buttons are made in the order of places, not of index: the never-sleep array is built 3, 2,
    // 0, 1 and the sleep array 3, 2, 1, 0.
    for (const CornerPlace& c : places) {
        auto* corner = window.addControl<Corner>(name, c.index, c.index);
        corner->setTextSize(kTextSize12);
        place(corner, groupBox, c.left, c.top, 20, 16, c.tabIndex)->setHelpTag(helpTag);
        // One handler serves all four buttons because the lambda passes the clicked button itself.
        // It holds the window by reference and the button by pointer, so it is valid only while
        // both exist.
        corner->onMouseDown = [&window, corner, mouseDown](int x, int y) { return (window.*mouseDown)(*corner, x, y); };
    }
}

}  // namespace

// The fixed 250 by 541 size fits the controls below. The lowest control, the status label at top
// 501 with height 20, ends at 521; the widest, the group boxes at left 10 with width 227, end at
// 237.
void WindowPreferences::Layout() {
    setTitle("Slumbrix ");
    setWidth(250);
    setHeight(541);
    setFrame(Frame::Document);
    setResizeable(false);
    setCloseButton(true);
    setMinimizeButton(false);
    setMaximizeButton(false);
    setVisible(true);
}

// The lock-screen check box comes last, in CreateControls1, after TimerSleep; its tab index 27
// follows the dimming box's 26.
void WindowPreferences::CreateControls() {
    CreateControls0();
    CreateControls1();
}

void WindowPreferences::CreateControls0() {
    auto* groupBox2 = addControl<GroupBox>("GroupBox2");
    groupBox2->setTextSize(kTextSize12);
    // The numbers show that bounds are window coordinates, not offsets within the container.
    // GroupBox4 spans 132 to 232, and its label starts at 149 with width 77, which a 100-wide box
    // could not hold as an offset. Hot Spots runs from 102 to 283 and encloses both inner boxes
    // (127 to 274).
    place(groupBox2, nullptr, 10, 102, 227, 181, 0)->setCaption("Hot Spots");

    auto* groupBox4 = addControl<GroupBox>("GroupBox4");
    groupBox4->setTextSize(kTextSize12);
    // The right-hand, never-sleep box has tab index 13, which puts it after the sleep side's
    // GroupBox3 (12), though it is created first.
    place(groupBox4, groupBox2, 132, 127, 100, 147, 13);

    auto* staticText2 = addControl<Label>("StaticText2");
    staticText2->setTextSize(kTextSize12);
    place(staticText2, groupBox4, 149, 246, 77, 20, 6)->setText("Never Sleep");

    auto* clearNeverSleep = addControl<BevelButton>("BevelButtonClearNeverSleep");
    place(clearNeverSleep, groupBox4, 151, 212, 60, 22, 5)->setCaption("Clear");
    clearNeverSleep->setHelpTag(kHelpClear);
    clearNeverSleep->onAction = [this] { BevelButtonClearNeverSleep_Action(); };

    // Both arrays place buttons by index the same way: 0 top left, 1 top right, 2 bottom right, 3
    // bottom left. So corner code 1 is top left and code 4 bottom left; here 0 sits at (149, 142)
    // and 2 at (195, 186).
    addCorners<class NeverFadeSpot>(*this, "NeverFadeSpot", groupBox4, kHelpNeverSleepCorner,
                                    &WindowPreferences::NeverFadeSpot_MouseDown,
                                    {{3, 149, 186, 1}, {2, 195, 186, 0}, {0, 149, 142, 4}, {1, 195, 142, 3}});

    auto* canvas2 = addControl<Canvas>("Canvas2");
    canvas2->setBackdrop(x_Slumbrix32gray());
    // The 32 by 30 icon at (165, 159) lies inside the square the four buttons form, 149 to 215
    // across and 142 to 202 down, so the buttons mark the corners of the picture.
    place(canvas2, groupBox4, 165, 159, 32, 30, 2);

    auto* groupBox3 = addControl<GroupBox>("GroupBox3");
    groupBox3->setTextSize(kTextSize12);
    place(groupBox3, groupBox2, 15, 127, 100, 147, 12);

    // The same corner layout as the never-sleep array, shifted left by 116: index 0 at (33, 142),
    // index 2 at (79, 186).
    addCorners<class fadespot>(*this, "fadespot", groupBox3, kHelpSleepCorner, &WindowPreferences::fadespot_MouseDown,
                               {{3, 33, 186, 0}, {2, 79, 186, 1}, {1, 79, 142, 2}, {0, 33, 142, 3}});

    auto* clearSleepNow = addControl<BevelButton>("BevelButtonClearSleepNow");
    place(clearSleepNow, groupBox3, 35, 212, 60, 22, 5)->setCaption("Clear");
    clearSleepNow->setHelpTag(kHelpClear);
    clearSleepNow->onAction = [this] { BevelButtonClearSleepNow_Action(); };

    auto* staticText1 = addControl<Label>("StaticText1");
    staticText1->setTextSize(kTextSize12);
    place(staticText1, groupBox3, 33, 246, 73, 20, 6)->setText("Sleep Now");

    auto* canvas1 = addControl<Canvas>("Canvas1");
    // The sleep side shows the plain picture; the never-sleep side's Canvas2 shows the gray one.
    canvas1->setBackdrop(x_Slumbrix32());
    place(canvas1, groupBox3, 49, 159, 32, 30, 4);

    auto* groupBox1 = addControl<GroupBox>("GroupBox1");
    groupBox1->setTextSize(kTextSize12);
    // The Sleep box ends at 58, above the idle-timer check box at 70 and the Hot Spots box at 102.
    place(groupBox1, nullptr, 10, 4, 227, 54, 1)->setCaption("Sleep");

    auto* enabled = addControl<RadioButton>("Activeradiobutton");
    enabled->setTextSize(kTextSize12);
    place(enabled, groupBox1, 35, 28, 88, 20, 0)->setCaption("Enabled");
    enabled->setHelpTag(kHelpEnabled);
    // Only Enabled gets an Open handler; Disabled has an Action handler alone.
    enabled->onOpen = [this] { Activeradiobutton_Open(); };
    enabled->onAction = [this] { Activeradiobutton_Action(); };

    auto* disabled = addControl<RadioButton>("inactiveradiobutton");
    disabled->setTextSize(kTextSize12);
    place(disabled, groupBox1, 135, 28, 91, 20, 1)->setCaption("Disabled");
    disabled->setHelpTag(kHelpDisabled);
    disabled->onAction = [this] { inactiveradiobutton_Action(); };

    auto* idleTimer = addControl<CheckBox>("CheckboxEnableIdleTimer");
    idleTimer->setTextSize(kTextSize12);
    place(idleTimer, nullptr, 10, 70, 218, 20, 20)->setCaption("Use Slumbrix Sleep timer");
    idleTimer->setHelpTag(kHelpIdleTimer);
    idleTimer->onOpen = [this] { CheckboxEnableIdleTimer_Open(); };

    auto* timerMain = addControl<Timer>("TimerMain");
    // Period in milliseconds; TimerSleep below uses 1000 and a different mode.
    timerMain->setPeriod(500);
    timerMain->setMode(1);
    timerMain->onAction = [this] { TimerMain_Action(); };

    auto* status = addControl<Label>("LabelSleepTime");
    // WindowSleepCornerDelay later writes kSleepingNow into this label through LabelSleepTime.
    place(status, nullptr, 10, 501, 222, 20, 21)->setText(StatusText::kInitial);

    auto* list = addControl<Listbox>("ListboxSuspendedApps");
    // The list spans left 10 to 170, leaving room for the Add and Delete buttons at 182.
    place(list, nullptr, 10, 327, 160, 100, 22)->setColumnCount(1);
    list->setHelpTag(kHelpList);
    list->onChange = [this] { ListboxSuspendedApps_Change(); };
    list->onOpen = [this] { ListboxSuspendedApps_Open(); };

    auto* label1 = addControl<Label>("Label1");
    place(label1, nullptr, 10, 295, 183, 20, 23)->setText("Suspend Sleep When Active:");

    auto* add = addControl<BevelButton>("BevelButtonAddSuspendedApps");
    add->setTextSize(kTextSize12);
    place(add, nullptr, 182, 327, 50, 22, 24)->setCaption("Add");
    // The Add button carries a menu; its help tag says only running applications can be added.
    add->setHasMenu(true);
    add->setHelpTag(kHelpAdd);
    add->onAction = [this] { BevelButtonAddSuspendedApps_Action(); };

    auto* remove = addControl<BevelButton>("BevelButtonDeleteSuspendedApps");
    remove->setTextSize(kTextSize12);
    place(remove, nullptr, 182, 361, 50, 22, 25)->setCaption("Delete");
    remove->setEnabled(false);
    remove->setHelpTag(kHelpDelete);
    remove->onAction = [this] { BevelButtonDeleteSuspendedApps_Action(); };

    auto* dimming = addControl<CheckBox>("CheckBoxAllowScreenDimming");
    place(dimming, nullptr, 10, 471, 210, 20, 26)->setCaption("Allow screen dimming");
    dimming->setHelpTag(kHelpScreenDimming);
    dimming->onAction = [this] { CheckBoxAllowScreenDimming_Action(); };
    // The dimming box has both an Open and an Action handler, as does the lock box in
    // CreateControls1.
    dimming->onOpen = [this] { CheckBoxAllowScreenDimming_Open(); };

    auto* timerSleep = addControl<Timer>("TimerSleep");
    timerSleep->setPeriod(1000);
    timerSleep->setMode(0);
    timerSleep->onAction = [this] { TimerSleep_Action(); };
}

void WindowPreferences::CreateControls1() {
    auto* lockScreen = addControl<CheckBox>("CheckBoxLockScreen");
    // On screen the lock box sits above the dimming box (top 439 against 471), though it is
    // created after it.
    place(lockScreen, nullptr, 10, 439, 222, 20, 27)->setCaption("Lock Desktop");
    lockScreen->setHelpTag(kHelpLockScreen);
    lockScreen->onAction = [this] { CheckBoxLockScreen_Action(); };
    lockScreen->onOpen = [this] { CheckBoxLockScreen_Open(); };
}

// Each corner button stores its array index at construction, so the shared MouseDown handler can
// tell the buttons apart.
WindowPreferences::fadespot::fadespot(Window& owner, int index) : RadioButton(owner) { setIndex(index); }
WindowPreferences::NeverFadeSpot::NeverFadeSpot(Window& owner, int index) : RadioButton(owner) { setIndex(index); }

// --- control accessors ---

GroupBox* WindowPreferences::GroupBox2() { return findControl<GroupBox>("GroupBox2"); }
GroupBox* WindowPreferences::GroupBox4() { return findControl<GroupBox>("GroupBox4"); }
Label* WindowPreferences::StaticText2() { return findControl<Label>("StaticText2"); }
BevelButton* WindowPreferences::BevelButtonClearNeverSleep() { return findControl<BevelButton>("BevelButtonClearNeverSleep"); }
// Both arrays' buttons share one name each, so the lookup takes the index too.
RadioButton* WindowPreferences::NeverFadeSpot(int index) {
    if (index < 0 || index >= kCornerCount) return nullptr;
    return findControl<RadioButton>("NeverFadeSpot", index);
}
Canvas* WindowPreferences::Canvas2() { return findControl<Canvas>("Canvas2"); }
GroupBox* WindowPreferences::GroupBox3() { return findControl<GroupBox>("GroupBox3"); }
RadioButton* WindowPreferences::fadespot(int index) {
    if (index < 0 || index >= kCornerCount) return nullptr;
    return findControl<RadioButton>("fadespot", index);
}
BevelButton* WindowPreferences::BevelButtonClearSleepNow() { return findControl<BevelButton>("BevelButtonClearSleepNow"); }
Label* WindowPreferences::StaticText1() { return findControl<Label>("StaticText1"); }
Canvas* WindowPreferences::Canvas1() { return findControl<Canvas>("Canvas1"); }
GroupBox* WindowPreferences::GroupBox1() { return findControl<GroupBox>("GroupBox1"); }
RadioButton* WindowPreferences::Activeradiobutton() { return findControl<RadioButton>("Activeradiobutton"); }
RadioButton* WindowPreferences::inactiveradiobutton() { return findControl<RadioButton>("inactiveradiobutton"); }
CheckBox* WindowPreferences::CheckboxEnableIdleTimer() { return findControl<CheckBox>("CheckboxEnableIdleTimer"); }
Timer* WindowPreferences::TimerMain() { return findControl<Timer>("TimerMain"); }
Label* WindowPreferences::LabelSleepTime() { return findControl<Label>("LabelSleepTime"); }
Listbox* WindowPreferences::ListboxSuspendedApps() { return findControl<Listbox>("ListboxSuspendedApps"); }
Label* WindowPreferences::Label1() { return findControl<Label>("Label1"); }
BevelButton* WindowPreferences::BevelButtonAddSuspendedApps() { return findControl<BevelButton>("BevelButtonAddSuspendedApps"); }
BevelButton* WindowPreferences::BevelButtonDeleteSuspendedApps() { return findControl<BevelButton>("BevelButtonDeleteSuspendedApps"); }
CheckBox* WindowPreferences::CheckBoxAllowScreenDimming() { return findControl<CheckBox>("CheckBoxAllowScreenDimming"); }
Timer* WindowPreferences::TimerSleep() { return findControl<Timer>("TimerSleep"); }
CheckBox* WindowPreferences::CheckBoxLockScreen() { return findControl<CheckBox>("CheckBoxLockScreen"); }
