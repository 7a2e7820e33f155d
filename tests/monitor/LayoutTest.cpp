// The main window as built from its layout, before any Open handler has run.

#include <memory>

#include "tests/monitor/MonitorFixture.h"

namespace {

// Rows whose text size is kStandard expect TextSize() to report 0, unlike the rows that expect an
// explicit 12.
constexpr int kStandard = 0;  // the system font's standard size
// Container expected for controls placed directly on the window, the two timers included;
// containerOf returns this same constant whenever Parent() is null, so those rows compare equal.
constexpr const char* kWindow = "";

// Shared by all four fadespot rows so that each element of the array is checked against one text.
const std::string kHelpSleepCorner =
    "If checked, Slumbrix will put your computer to sleep when the mouse cursor is in this corner.";
// Shared by all four NeverFadeSpot rows, which differ from the fadespot rows in this text and in
// their container.
const std::string kHelpNeverSleepCorner =
    "If checked, Slumbrix will keep your computer awake when the mouse cursor is in this corner.";
// Used by both Clear buttons, one in each corner group.
const std::string kHelpClear = "Click this button to clear the hot corners.";

// One expected control, compared field by field against the built control at the same position in
// kControls; rows use index -1 for single controls and 0 to 3 for the elements of the fadespot and
// NeverFadeSpot arrays.
struct ExpectedControl {
    const char* name;
    int index;
    const char* kind;
    // The parent control's name, as containerOf reports it, or kWindow for a control with no
    // parent.
    const char* container;
    // Window coordinates even for nested controls: StaticText2 at top 246 lies inside GroupBox4's
    // span of 127 to 274, not 246 pixels below the box; timers expect all four values to be 0.
    int left, top, width, height;
    // Counted within each container and not in creation order: the four NeverFadeSpot rows, in
    // creation order, expect 1, 0, 4 and 3.
    int tabIndex;
    // Compared with captionOf, so for a Label this is its Text(), and for kinds without a caption
    // it is empty.
    const char* caption;
    int textSize;
    // Only the Delete button's row expects a disabled control.
    bool enabled;
    // A std::string so rows can use the shared help constants; an empty value expects no help tag
    // at all.
    std::string helpTag;
};

// Creation order.
const ExpectedControl kControls[] = {
    {"GroupBox2", -1, "GroupBox", kWindow, 10, 102, 227, 181, 0, "Hot Spots", 12, true, ""},
    {"GroupBox4", -1, "GroupBox", "GroupBox2", 132, 127, 100, 147, 13, "", 12, true, ""},
    {"StaticText2", -1, "Label", "GroupBox4", 149, 246, 77, 20, 6, "Never Sleep", 12, true, ""},
    {"BevelButtonClearNeverSleep", -1, "BevelButton", "GroupBox4", 151, 212, 60, 22, 5, "Clear", kStandard, true, kHelpClear},
    {"NeverFadeSpot", 3, "RadioButton", "GroupBox4", 149, 186, 20, 16, 1, "", 12, true, kHelpNeverSleepCorner},
    {"NeverFadeSpot", 2, "RadioButton", "GroupBox4", 195, 186, 20, 16, 0, "", 12, true, kHelpNeverSleepCorner},
    {"NeverFadeSpot", 0, "RadioButton", "GroupBox4", 149, 142, 20, 16, 4, "", 12, true, kHelpNeverSleepCorner},
    {"NeverFadeSpot", 1, "RadioButton", "GroupBox4", 195, 142, 20, 16, 3, "", 12, true, kHelpNeverSleepCorner},
    {"Canvas2", -1, "Canvas", "GroupBox4", 165, 159, 32, 30, 2, "", kStandard, true, ""},
    {"GroupBox3", -1, "GroupBox", "GroupBox2", 15, 127, 100, 147, 12, "", 12, true, ""},
    {"fadespot", 3, "RadioButton", "GroupBox3", 33, 186, 20, 16, 0, "", 12, true, kHelpSleepCorner},
    {"fadespot", 2, "RadioButton", "GroupBox3", 79, 186, 20, 16, 1, "", 12, true, kHelpSleepCorner},
    {"fadespot", 1, "RadioButton", "GroupBox3", 79, 142, 20, 16, 2, "", 12, true, kHelpSleepCorner},
    {"fadespot", 0, "RadioButton", "GroupBox3", 33, 142, 20, 16, 3, "", 12, true, kHelpSleepCorner},
    {"BevelButtonClearSleepNow", -1, "BevelButton", "GroupBox3", 35, 212, 60, 22, 5, "Clear", kStandard, true, kHelpClear},
    {"StaticText1", -1, "Label", "GroupBox3", 33, 246, 73, 20, 6, "Sleep Now", 12, true, ""},
    {"Canvas1", -1, "Canvas", "GroupBox3", 49, 159, 32, 30, 4, "", kStandard, true, ""},
    {"GroupBox1", -1, "GroupBox", kWindow, 10, 4, 227, 54, 1, "Sleep", 12, true, ""},
    {"Activeradiobutton", -1, "RadioButton", "GroupBox1", 35, 28, 88, 20, 0, "Enabled", 12, true,
     "If checked, system sleep will function as set in the Energy Saver Preferences.  "
     "Slumbrix functionality including hot corners and timers is also enabled."},
    {"inactiveradiobutton", -1, "RadioButton", "GroupBox1", 135, 28, 91, 20, 1, "Disabled", 12, true,
     "If checked, system sleep including screen savers and dimmers is disabled.  "
     "Slumbrix functionality including hot corners and timers is also disabled."},
    {"CheckboxEnableIdleTimer", -1, "CheckBox", kWindow, 10, 70, 218, 20, 20, "Use Slumbrix Sleep timer", 12, true,
     "Check this option to use the Slumbrix CPU Sleep timer.  If unchecked, only the OS Energy Saver timer will "
     "be used.  Try this option if your system has trouble sleeping."},
    {"TimerMain", -1, "Timer", kWindow, 0, 0, 0, 0, 0, "", kStandard, true, ""},
    {"LabelSleepTime", -1, "Label", kWindow, 10, 501, 222, 20, 21, "CPU Sleep in 0 minutes", kStandard, true, ""},
    {"ListboxSuspendedApps", -1, "Listbox", kWindow, 10, 327, 160, 100, 22, "", kStandard, true,
     "This is the list of applications that Slumbrix will suspend sleep when they are active and frontmost.  "
     "The hot corners will continue to function normally."},
    {"Label1", -1, "Label", kWindow, 10, 295, 183, 20, 23, "Suspend Sleep When Active:", kStandard, true, ""},
    {"BevelButtonAddSuspendedApps", -1, "BevelButton", kWindow, 182, 327, 50, 22, 24, "Add", 12, true,
     "Click this button to add a process to the list of applications that Slumbrix will suspend sleep when active "
     "and frontmost.  The application to be added must be running in order to be added to the list."},
    {"BevelButtonDeleteSuspendedApps", -1, "BevelButton", kWindow, 182, 361, 50, 22, 25, "Delete", 12, false,
     "Click this button to remove the selected item from the list."},
    {"CheckBoxAllowScreenDimming", -1, "CheckBox", kWindow, 10, 471, 210, 20, 26, "Allow screen dimming", kStandard,
     true,
     "When checked, the screen will be allowed to dim while CPU sleep is blocked by hot corners or active "
     "applications."},
    {"TimerSleep", -1, "Timer", kWindow, 0, 0, 0, 0, 0, "", kStandard, true, ""},
    {"CheckBoxLockScreen", -1, "CheckBox", kWindow, 10, 439, 222, 20, 27, "Lock Desktop", kStandard, true,
     "When checked, Slumbrix will lock the Desktop when the system wakes."},
};

// Chooses the accessor by dynamic type: a Label exposes its text through Text(), the other
// captioned kinds through Caption(), and any other kind, such as Canvas, Timer or Listbox, yields
// an empty string to match the rows' empty caption.
std::string captionOf(const Control& control) {
    if (auto* c = dynamic_cast<const GroupBox*>(&control)) return c->Caption();
    if (auto* c = dynamic_cast<const Label*>(&control)) return c->Text();
    if (auto* c = dynamic_cast<const RadioButton*>(&control)) return c->Caption();
    if (auto* c = dynamic_cast<const CheckBox*>(&control)) return c->Caption();
    if (auto* c = dynamic_cast<const BevelButton*>(&control)) return c->Caption();
    return "";
}

std::string containerOf(const Control& control) { return control.Parent() ? control.Parent()->Name() : kWindow; }

// A main window built from its layout alone, as the framework builds it
// before raising any Open event.
class LayoutTest : public StartedMonitorTest {
protected:
    // Builds a second WindowPreferences, apart from the fixture's started window, so that nothing
    // set by the started program's Open handlers shows up in the values compared here.
    std::unique_ptr<WindowPreferences> buildOnly() {
        auto built = std::make_unique<WindowPreferences>();
        built->Layout();
        built->CreateControls();
        return built;
    }
};

TEST_F(LayoutTest, ControlsInCreationOrderWithTheirPlacesCaptionsSizesAndHelpTags) {
    auto built = buildOnly();
    const auto& controls = built->controls();
    // ASSERT rather than EXPECT, so that a count mismatch stops the test before the loop indexes
    // past the end of kControls.
    ASSERT_EQ(controls.size(), std::size(kControls));
    // Pairs controls with rows by position, so the test also checks creation order, not only each
    // control's settings.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const Control& control = *controls[i];
        const ExpectedControl& expected = kControls[i];
        // Array elements share a name, so the trace adds the index, giving labels such as
        // fadespot(2); single controls show (-1).
        SCOPED_TRACE(std::string(expected.name) + "(" + std::to_string(expected.index) + ")");
        EXPECT_EQ(control.Name(), expected.name);
        EXPECT_EQ(control.Index(), expected.index);
        EXPECT_STREQ(control.kind(), expected.kind);
        EXPECT_EQ(containerOf(control), expected.container);
        EXPECT_EQ(control.Left(), expected.left);
        EXPECT_EQ(control.Top(), expected.top);
        EXPECT_EQ(control.Width(), expected.width);
        EXPECT_EQ(control.Height(), expected.height);
        EXPECT_EQ(control.TabIndex(), expected.tabIndex);
        EXPECT_EQ(captionOf(control), expected.caption);
        EXPECT_EQ(control.TextSize(), expected.textSize);
        // Every control is expected to use the System font, whatever its text size.
        EXPECT_EQ(control.TextFont(), "System");
        EXPECT_EQ(control.Enabled(), expected.enabled);
        EXPECT_TRUE(control.Visible());
        EXPECT_EQ(control.HelpTag(), expected.helpTag);
    }
}

TEST_F(LayoutTest, RightAfterTheBuildNothingIsChosenAndOnlyTheMainTimerRuns) {
    auto built = buildOnly();
    // Every radio button and checkbox is expected to be unset, including both the Enabled and the
    // Disabled buttons, so neither mode shows as chosen before Open code runs.
    for (const auto& control : built->controls()) {
        if (auto* radio = dynamic_cast<RadioButton*>(control.get())) {
            EXPECT_FALSE(radio->Value()) << radio->Name();
        }
        if (auto* box = dynamic_cast<CheckBox*>(control.get())) {
            EXPECT_FALSE(box->Value()) << box->Name();
        }
    }
    EXPECT_EQ(built->ListboxSuspendedApps()->ListCount(), 0);
    EXPECT_EQ(built->ListboxSuspendedApps()->ColumnCount(), 1);
    // Of the three bevel buttons checked, only the Add button is expected to carry a menu.
    EXPECT_TRUE(built->BevelButtonAddSuspendedApps()->HasMenu());
    EXPECT_FALSE(built->BevelButtonDeleteSuspendedApps()->HasMenu());
    EXPECT_FALSE(built->BevelButtonClearSleepNow()->HasMenu());
    EXPECT_EQ(built->LabelSleepTime()->Text(), "CPU Sleep in 0 minutes");

    // The layout alone arms the main timer with a 500 ms period, matching kPassMs; the sleep timer
    // has a 1000 ms period but is expected to be left unarmed.
    EXPECT_EQ(built->TimerMain()->Mode(), 1);
    EXPECT_EQ(built->TimerMain()->Period(), 500);
    EXPECT_TRUE(built->TimerMain()->armed());
    EXPECT_EQ(built->TimerSleep()->Mode(), 0);
    EXPECT_EQ(built->TimerSleep()->Period(), 1000);
    EXPECT_FALSE(built->TimerSleep()->armed());
}

TEST_F(LayoutTest, CanvasesShowTheirBundlePictures) {
    // Uses the fixture's started window, whose start() wrote both PNG files; the ASSERTs guard the
    // dereferences of Backdrop() on the lines below.
    ASSERT_TRUE(window().Canvas1()->Backdrop());
    ASSERT_TRUE(window().Canvas2()->Backdrop());
    EXPECT_TRUE(window().Canvas1()->Backdrop()->path().ends_with("/Slumbrix32.png"));
    EXPECT_TRUE(window().Canvas2()->Backdrop()->path().ends_with("/Slumbrix32gray.png"));
}

TEST_F(LayoutTest, WindowIsAFixedSizeDocumentWindowWithOnlyACloseButton) {
    // The title is compared exactly, including its trailing space.
    EXPECT_EQ(window().Title(), "Slumbrix ");
    // The lowest control, LabelSleepTime, ends at 501 + 20 = 521 pixels, inside this 541-pixel
    // height.
    EXPECT_EQ(window().Width(), 250);
    EXPECT_EQ(window().Height(), 541);
    EXPECT_EQ(window().FrameKind(), Window::Frame::Document);
    EXPECT_FALSE(window().Resizeable());
    EXPECT_TRUE(window().CloseButton());
    EXPECT_FALSE(window().MinimizeButton());
    EXPECT_FALSE(window().MaximizeButton());
    EXPECT_TRUE(window().Visible());
    EXPECT_FALSE(window().isModal());
}

TEST_F(LayoutTest, CornerAccessorsReachCodesOneToFourAndNothingElse) {
    // Accessor index i is corner code i + 1; element 1 sits at the right-hand x (79) and upper y
    // (142) of GroupBox3's two-by-two grid.
    EXPECT_EQ(window().fadespot(1)->Left(), 79);  // top-right sleep corner, code 2
    EXPECT_EQ(window().fadespot(1)->Top(), 142);
    EXPECT_EQ(window().NeverFadeSpot(3)->Left(), 149);  // bottom-left never-sleep corner, code 4
    EXPECT_EQ(window().NeverFadeSpot(3)->Top(), 186);
    // Indices below 0 or above 3 must give nullptr rather than fail, for both accessors.
    for (int index : {-1, 4, 100}) {
        EXPECT_EQ(window().fadespot(index), nullptr) << index;
        EXPECT_EQ(window().NeverFadeSpot(index), nullptr) << index;
    }
}

TEST_F(LayoutTest, FirstPassRuns500MillisecondsAfterTheBuildWithoutAnyCodeArmingIt) {
    // One millisecond short of TimerMain's 500 ms period: no pass has run yet, the dock tile is
    // untouched and the label still shows its layout text.
    advance(499);
    EXPECT_EQ(fake().dockTile.assignCount(), 0);
    EXPECT_EQ(status(), "CPU Sleep in 0 minutes");
    // At exactly 500 ms the first pass runs; it assigns the dock tile once and replaces the layout
    // text with kNever.
    advance(1);
    EXPECT_EQ(fake().dockTile.assignCount(), 1);
    EXPECT_EQ(status(), StatusText::kNever);
}

}  // namespace
