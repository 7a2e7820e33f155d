/*
 * Checks the menu bar: the whole tree of menus and items with their kinds, texts, shortcuts and
 * auto-enable flags, that each accessor returns the item found by name, what choosing each of the
 * fourteen items bound to the application does, which items prepareMenus leaves enabled, and that
 * shortcuts and Quit reach their commands. Each bound item is one Binding case, run by the
 * parameterized BindingTest with an optional setup step and then a check of its effects through
 * the fake platform.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/Addresses.h"
#include "app/MenuBar1.h"
#include "app/WindowAbout.h"
#include "app/WindowCustomSleep.h"
#include "tests/support/ProgramFixture.h"

namespace {

using MenuBarTest = ProgramTest;
using Kind = MenuItem::Kind;

// One menu or item flattened into a row, so the whole tree compares as one list.
struct Row {
    std::string menu;  // empty for a top-level menu
    std::string name;
    Kind kind;
    std::string text;
    std::string shortcut;
    bool autoEnable;

    bool operator==(const Row&) const = default;
};

// Prints the kind as its number so a failing row can be read in the test output.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.menu << "/" << r.name << " kind " << static_cast<int>(r.kind) << " \"" << r.text << "\" \""
              << r.shortcut << "\" auto " << r.autoEnable;
}

// Rows follow the bar's order: each top-level menu, then its items in order, so any reordering
// fails the comparison.
const std::vector<Row> kTree = {
    {"", "FileMenu", Kind::Ordinary, "&File", "", true},
    {"FileMenu", "FileQuit", Kind::Quit, "&Quit", "Cmd+Q", true},
    {"FileMenu", "FileShowSlumbrixWindow", Kind::Ordinary, "Show Slumbrix Window", "Cmd+K", false},
    {"FileMenu", "FileClose", Kind::Ordinary, "Close", "Cmd+W", true},
    {"", "EditMenu", Kind::Ordinary, "&Edit", "", true},
    {"EditMenu", "EditUndo", Kind::Ordinary, "&Undo", "Cmd+Z", true},
    {"EditMenu", "UntitledMenu1", Kind::Ordinary, "-", "", true},
    {"EditMenu", "EditCut", Kind::Ordinary, "Cu&t", "Cmd+X", true},
    {"EditMenu", "EditCopy", Kind::Ordinary, "&Copy", "Cmd+C", true},
    {"EditMenu", "EditPaste", Kind::Ordinary, "&Paste", "Cmd+V", true},
    {"EditMenu", "EditClear", Kind::Ordinary, "&Delete", "", true},
    {"EditMenu", "UntitledMenu0", Kind::Ordinary, "-", "", true},
    {"EditMenu", "EditSelectAll", Kind::Ordinary, "Select &All", "Cmd+A", true},
    {"EditMenu", "EditPreferences", Kind::Preferences, "Preferences...", "Cmd+,", false},
    {"EditMenu", "EditAboutSlumbrix", Kind::ApplicationMenu, "About Slumbrix", "", false},
    {"EditMenu", "EditFollwusonTwitter", Kind::ApplicationMenu, "Follw us on Twitter", "", false},
    {"EditMenu", "EditVisitQuillmere", Kind::ApplicationMenu, "Visit Quillmere", "", false},
    {"", "SleepMenu", Kind::Ordinary, "Sleep", "", true},
    {"SleepMenu", "SleepDisableSleep", Kind::Ordinary, "Disable Sleep", "", false},
    {"SleepMenu", "SleepSuspendSleepfor30minutes", Kind::Ordinary, "Suspend Sleep for 30 minutes", "", false},
    {"SleepMenu", "SleepSuspendSleepfor1hour", Kind::Ordinary, "Suspend Sleep for 1 hour", "", false},
    {"SleepMenu", "SleepSuspendSleepfor2hours", Kind::Ordinary, "Suspend Sleep for 2 hours", "", false},
    {"SleepMenu", "SleepSuspendSleepfor6hours", Kind::Ordinary, "Suspend Sleep for 6 hours", "", false},
    {"SleepMenu", "SleepCustom", Kind::Ordinary, "Custom...", "", false},
    {"SleepMenu", "SleepResumeSleep", Kind::Ordinary, "Resume Sleep", "", false},
    {"SleepMenu", "UntitledSeparator", Kind::Ordinary, "-", "", true},
    {"SleepMenu", "SleepSleepNow", Kind::Ordinary, "Sleep Now", "Cmd+0", false},
    {"", "HelpMenu", Kind::Ordinary, "Help", "", true},
    {"HelpMenu", "HelpSlumbrixHelp", Kind::Ordinary, "Slumbrix Help", "", false},
};

// The fourteen items bound to the application's handlers.
const std::vector<std::string> kAppItems = {
    "EditPreferences",           "FileShowSlumbrixWindow",    "EditAboutSlumbrix",
    "HelpSlumbrixHelp",          "EditFollwusonTwitter",      "EditVisitQuillmere",
    "SleepDisableSleep",         "SleepResumeSleep",          "SleepSuspendSleepfor30minutes",
    "SleepSuspendSleepfor1hour", "SleepSuspendSleepfor2hours", "SleepSuspendSleepfor6hours",
    "SleepSleepNow",             "SleepCustom",
};

// Looks the item up by name in the current application's menu bar.
bool enabled(const std::string& name) { return Application::current().menuBar()->find(name)->Enabled(); }

}  // namespace

TEST_F(MenuBarTest, TheTreeHoldsEveryItemInOrderWithItsKindTextShortcutAndAutoEnable) {
    std::vector<Row> actual;
    for (const auto& menu : app().menuBar()->children()) {
        actual.push_back({"", menu->Name(), menu->kind(), menu->Text(), menu->KeyboardShortcut(), menu->AutoEnable()});
        for (const auto& item : menu->children()) {
            actual.push_back({menu->Name(), item->Name(), item->kind(), item->Text(), item->KeyboardShortcut(),
                              item->AutoEnable()});
            // The tree has only two levels; any submenu would fail here.
            EXPECT_TRUE(item->children().empty()) << item->Name();
        }
    }
    EXPECT_EQ(actual, kTree);
}

TEST_F(MenuBarTest, EachItemAccessorReturnsItsItemAsItsKind) {
    const std::vector<std::pair<std::string, std::function<MenuItem*()>>> accessors = {
        {"FileShowSlumbrixWindow", FileShowSlumbrixWindow},
        {"FileClose", FileClose},
        {"EditPreferences", [] { return EditPreferences(); }},
        {"EditAboutSlumbrix", [] { return EditAboutSlumbrix(); }},
        {"EditFollwusonTwitter", [] { return EditFollwusonTwitter(); }},
        {"EditVisitQuillmere", [] { return EditVisitQuillmere(); }},
        {"SleepDisableSleep", SleepDisableSleep},
        {"SleepSuspendSleepfor30minutes", SleepSuspendSleepfor30minutes},
        {"SleepSuspendSleepfor1hour", SleepSuspendSleepfor1hour},
        {"SleepSuspendSleepfor2hours", SleepSuspendSleepfor2hours},
        {"SleepSuspendSleepfor6hours", SleepSuspendSleepfor6hours},
        {"SleepCustom", SleepCustom},
        {"SleepResumeSleep", SleepResumeSleep},
        {"SleepSleepNow", SleepSleepNow},
        {"HelpSlumbrixHelp", HelpSlumbrixHelp},
    };
    for (const auto& [name, accessor] : accessors) {
        MenuItem* item = accessor();
        ASSERT_NE(item, nullptr) << name;
        // Compared by pointer, so each accessor must give the very item in the tree.
        EXPECT_EQ(item, app().menuBar()->find(name)) << name;
    }
}

// What choosing one bound item does, seen from outside.
struct Binding {
    const char* item;
    bool result;
    // before, when set, prepares the program or queues actions for a modal loop; check then
    // inspects the result.
    std::function<void(Program&)> before;
    std::function<void(Program&)> check;
};

void PrintTo(const Binding& b, std::ostream* os) { *os << b.item; }

class BindingTest : public ProgramTest, public ::testing::WithParamInterface<Binding> {};

TEST_P(BindingTest, ChoosingTheItemRunsItsHandler) {
    const Binding& b = GetParam();
    // An empty before is skipped.
    if (b.before) b.before(program);
    EXPECT_EQ(app().chooseMenuItem(b.item), b.result);
    b.check(program);
}

namespace {

void hideMainWindow(Program& p) {
    p.mainWindow().closeBox();
    ASSERT_FALSE(p.mainWindow().Visible());
}
void mainWindowShownInFront(Program& p) {
    EXPECT_TRUE(p.mainWindow().Visible());
    EXPECT_TRUE(p.mainWindow().isActive());
}
// The expected deadline is p.now() + seconds, read when the check runs, so the clock must not move
// between choosing and checking; 0 seconds expects a time of 0.
std::function<void(Program&)> state(bool enabledOn, std::int32_t mode, double seconds) {
    return [=](Program& p) {
        EXPECT_EQ(p.enabledOn(), enabledOn);
        EXPECT_EQ(p.disabledOn(), !enabledOn);
        EXPECT_EQ(p.app().disableSleepMode, mode);
        EXPECT_DOUBLE_EQ(p.app().disableSleepTime, seconds == 0 ? 0 : p.now() + seconds);
    };
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Fourteen, BindingTest,
    ::testing::Values(
        Binding{"EditPreferences", true, hideMainWindow, mainWindowShownInFront},
        Binding{"FileShowSlumbrixWindow", true, hideMainWindow, mainWindowShownInFront},
        Binding{"EditAboutSlumbrix", true, {},
                [](Program& p) {
                    WindowAbout* about = p.openWindow<WindowAbout>();
                    ASSERT_NE(about, nullptr);
                    EXPECT_TRUE(about->Visible());
                    EXPECT_TRUE(about->isActive());
                }},
        Binding{"HelpSlumbrixHelp", true,
                [](Program& p) {
                    // Queued for the modal loop the help message opens; the message is closed
                    // there so that chooseMenuItem can return.
                    p.fake.loop.whileModal([&p] {
                        EXPECT_EQ(p.fake.desktop.messagesUp(), 1);
                        p.fake.desktop.closeMessage();
                    });
                },
                [](Program& p) {
                    EXPECT_EQ(p.fake.desktop.messages(),
                              std::vector<std::string>{
                                  "Help is available by mousing over the controls in the Slumbrix window."});
                    EXPECT_EQ(p.fake.desktop.messagesUp(), 0);
                }},
        Binding{"EditFollwusonTwitter", true, {},
                [](Program& p) { EXPECT_EQ(p.fake.desktop.urls(), std::vector<std::string>{Addresses::kSocialPage}); }},
        Binding{"EditVisitQuillmere", true, {},
                [](Program& p) {
                    EXPECT_EQ(p.fake.desktop.urls(), std::vector<std::string>{Addresses::kProductPage});
                }},
        Binding{"SleepDisableSleep", true, {}, state(false, 1, 0)},
        Binding{"SleepResumeSleep", true, [](Program& p) { p.app().chooseMenuItem("SleepDisableSleep"); },
                state(true, 0, 0)},
        Binding{"SleepSuspendSleepfor30minutes", true, {}, state(true, 2, 1800)},
        Binding{"SleepSuspendSleepfor1hour", true, {}, state(true, 3, 3600)},
        Binding{"SleepSuspendSleepfor2hours", true, {}, state(true, 4, 7200)},
        Binding{"SleepSuspendSleepfor6hours", true, {}, state(true, 5, 21600)},
        Binding{"SleepSleepNow", true, {},
                [](Program& p) { EXPECT_EQ(p.takeCommands(), std::vector<std::string>{"/usr/bin/pmset sleepnow"}); }},
        Binding{"SleepCustom", false,
                [](Program& p) {
                    // Runs inside the modal loop of the Custom window and clicks PushButton2,
                    // which closes it; chooseMenuItem then returns false.
                    p.fake.loop.whileModal([&p] {
                        WindowCustomSleep* custom = p.openWindow<WindowCustomSleep>();
                        ASSERT_NE(custom, nullptr);
                        EXPECT_TRUE(custom->isModal());
                        EXPECT_EQ(p.fake.loop.lastModal(), custom);
                        custom->PushButton2()->click();
                    });
                },
                [](Program& p) {
                    EXPECT_EQ(p.fake.loop.runModalCount(), 1);
                    // The window is gone once the modal loop has ended.
                    EXPECT_EQ(p.openWindow<WindowCustomSleep>(), nullptr) << "returned once Cancel closed it";
                }}),
    [](const auto& info) { return std::string(info.param.item); });

TEST_F(MenuBarTest, AfterStartUpEveryApplicationCommandIsEnabledButShowSlumbrixWindow) {
    // Enabled states are refreshed only by prepareMenus, so each check below follows a call to it.
    app().prepareMenus();
    for (const std::string& name : kAppItems) {
        // With the main window visible, the only application command left disabled is the one that
        // shows it.
        EXPECT_EQ(enabled(name), name != "FileShowSlumbrixWindow") << name;
    }
    EXPECT_TRUE(enabled("FileClose")) << "the main window in front enables it";
    EXPECT_TRUE(enabled("FileQuit"));
    // These auto-enabled items stay disabled because nothing in the program handles them.
    for (const char* name : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
        EXPECT_FALSE(enabled(name)) << name << " has no handler of the program";
    }
}

TEST_F(MenuBarTest, ShowSlumbrixWindowIsEnabledOnlyWhileTheMainWindowIsHidden) {
    // The About window comes to the front while the main window stays visible behind it.
    ASSERT_TRUE(app().chooseMenuItem("EditAboutSlumbrix"));
    app().prepareMenus();
    EXPECT_FALSE(enabled("FileShowSlumbrixWindow")) << "the main window is only behind the About window";
    EXPECT_TRUE(enabled("FileClose"));

    // Cmd+W closes the About window although the result is false; the main window beneath stays
    // visible.
    EXPECT_FALSE(app().pressShortcut("Cmd+W")) << "the About window's Close answers false";
    EXPECT_EQ(program.openWindow<WindowAbout>(), nullptr);
    EXPECT_TRUE(mainWindow().Visible());

    // With the main window hidden and no window in front, showing it is enabled and Close is not.
    mainWindow().closeBox();
    app().prepareMenus();
    EXPECT_TRUE(enabled("FileShowSlumbrixWindow"));
    EXPECT_FALSE(enabled("FileClose")) << "no window in front";

    EXPECT_TRUE(app().pressShortcut("Cmd+K"));
    EXPECT_TRUE(mainWindow().Visible());
    app().prepareMenus();
    EXPECT_FALSE(enabled("FileShowSlumbrixWindow"));
}

TEST_F(MenuBarTest, TheSleepCommandsStayEnabledWhateverTheSuspensionAndMayBeChosenTwice) {
    // Each command is chosen twice to show that repeating it neither fails nor disables the sleep
    // items.
    for (const char* command : {"SleepDisableSleep", "SleepDisableSleep", "SleepSuspendSleepfor2hours",
                                "SleepSuspendSleepfor2hours"}) {
        ASSERT_TRUE(app().chooseMenuItem(command)) << command;
        app().prepareMenus();
        for (const std::string& name : kAppItems) {
            // rfind at position 0 tests that the name starts with "Sleep".
            if (name.rfind("Sleep", 0) == 0) {
                EXPECT_TRUE(enabled(name)) << name << " after " << command;
            }
        }
    }
}

TEST_F(MenuBarTest, ShortcutsReachTheirCommands) {
    EXPECT_TRUE(app().pressShortcut("Cmd+0"));
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{"/usr/bin/pmset sleepnow"});

    // The main window's Close hides it, and Cmd+, and Cmd+K each bring it back.
    EXPECT_TRUE(app().pressShortcut("Cmd+W")) << "File > Close hides the main window";
    EXPECT_FALSE(mainWindow().Visible());
    EXPECT_TRUE(app().pressShortcut("Cmd+,"));
    EXPECT_TRUE(mainWindow().Visible());
    mainWindow().closeBox();
    EXPECT_TRUE(app().pressShortcut("Cmd+K"));
    EXPECT_TRUE(mainWindow().Visible());
}

TEST_F(MenuBarTest, QuitEndsTheProgramAndTheMainWindowSavesOnTheWay) {
    // Quit must cause exactly one more file replacement, the save made while the main window
    // closes.
    const int writesBefore = program.fake.files.replaceCount();
    EXPECT_TRUE(app().pressShortcut("Cmd+Q"));
    EXPECT_TRUE(program.fake.loop.quitCalled());
    EXPECT_EQ(program.fake.files.replaceCount(), writesBefore + 1);
    // Quitting leaves no window open.
    EXPECT_TRUE(app().openWindows().empty());
}
