/*
 * Checks the menu the program hands to the dock: its items, four-character command codes and
 * diamond mark, which positions can be marked, and what each chosen code does. The fixture's fake
 * app events act for the dock: requestDockMenu asks the program to build a menu, and chooseCommand
 * delivers a code and reports whether it was handled. A code is handled only after a menu has been
 * requested, and the mark reflects the sleep state only from the pass after a change. The
 * parameterized suite checks that each state command sets the same enabled flags, mode and
 * deadline as the Sleep menu does.
 */
#include <gtest/gtest.h>

#include "app/MyCarbonApplicationEventsMBS.h"
#include "app/WindowCustomSleep.h"
#include "tests/support/ProgramFixture.h"

namespace {

using DockMenuTest = ProgramTest;

struct Item {
    std::string text;
    std::int32_t code;
    bool operator==(const Item&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Item& i) { return os << "\"" << i.text << "\" " << i.code; }

// Packs four characters into one number, the first in the highest byte; the array size 5 counts
// the literal's terminator. For example "NSlp" gives 0x4E536C70, as checked below.
constexpr std::int32_t code(const char (&text)[5]) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(text[0]) << 24) |
                                     (static_cast<std::uint32_t>(text[1]) << 16) |
                                     (static_cast<std::uint32_t>(text[2]) << 8) | static_cast<std::uint32_t>(text[3]));
}

// The positions that carry a mark (1-based).
std::vector<int> markedPositions(const MenuMBS& menu) {
    // Positions are counted from 1 to match the numbering that Mark takes.
    std::vector<int> marked;
    for (std::size_t i = 0; i < menu.items().size(); ++i) {
        if (menu.items()[i].mark != 0) marked.push_back(static_cast<int>(i + 1));
    }
    return marked;
}

}  // namespace

TEST_F(DockMenuTest, TheMenuHasItsElevenItemsWithTheirCodesAndNoMarkBeforeTheFirstPass) {
    const MenuMBS* menu = program.fake.appEvents.requestDockMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->id(), 1000);
    EXPECT_EQ(menu->title(), "Dockmenu");
    std::vector<Item> items;
    for (const MenuMBS::Item& item : menu->items()) items.push_back({item.text, item.commandID});
    // Separators are "-" with code 0, so they cannot be told apart by code.
    const std::vector<Item> expected = {
        {"Disable Sleep", code("NSlp")},
        {"Suspend Sleep for 30 minutes", code("Sl30")},
        {"Suspend Sleep for 1 hour", code("Slp1")},
        {"Suspend Sleep for 2 hours", code("Slp2")},
        {"Suspend Sleep for 6 hours", code("Slp6")},
        {"Custom...", code("SlpC")},
        {"Resume Sleep", code("Slep")},
        {"-", 0},
        {"Sleep Now", code("Slp0")},
        {"-", 0},
        {"Slumbrix Preferences", code("Pref")},
    };
    EXPECT_EQ(items, expected);
    EXPECT_EQ(code("NSlp"), 0x4E536C70);
    EXPECT_TRUE(markedPositions(*menu).empty());
}

TEST_F(DockMenuTest, TheMarkIsTheDiamondAtThePositionToMarkAndNoneFor0And9) {
    // Positions 1 to 5 mark only that item; 0 and 9 mark none.
    const std::pair<std::int32_t, std::vector<int>> cases[] = {
        {0, {}}, {1, {1}}, {2, {2}}, {3, {3}}, {4, {4}}, {5, {5}}, {9, {}},
    };
    for (const auto& [position, marked] : cases) {
        // Set directly before the request, since the menu is built from the value at request time.
        mainWindow().aevents->checkedMenuItem = position;
        const MenuMBS* menu = program.fake.appEvents.requestDockMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(markedPositions(*menu), marked) << position;
        for (int p : marked) EXPECT_EQ(menu->Mark(p), MenuMBS::kDiamondMark);
    }
}

TEST_F(DockMenuTest, OnlyThePositionsTheMarkCanBeOnAreMarkable) {
    // Disable Sleep and the four timed suspensions are the choices the mark
    // moves among; the other items are commands, whatever is marked.
    for (std::int32_t position : {0, 1, 3, 9}) {
        // Whatever is checked, only the first five items can carry the mark.
        mainWindow().aevents->checkedMenuItem = position;
        const MenuMBS* menu = program.fake.appEvents.requestDockMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<int> markable;
        for (int p = 1; p <= static_cast<int>(menu->items().size()); ++p)
            if (menu->markable(p)) markable.push_back(p);
        EXPECT_EQ(markable, (std::vector<int>{1, 2, 3, 4, 5})) << position;
    }
}

TEST_F(DockMenuTest, TheMarkFollowsTheStateFromTheFirstMenuAfterTheNextPass) {
    const std::pair<const char*, std::vector<int>> steps[] = {
        {"SleepSuspendSleepfor1hour", {3}}, {"SleepDisableSleep", {1}}, {"SleepSuspendSleepfor6hours", {5}},
        {"SleepResumeSleep", {}},
    };
    std::vector<int> previous;
    for (const auto& [command, marked] : steps) {
        ASSERT_TRUE(app().chooseMenuItem(command));
        // Right after the command, a new menu still shows the previous mark; it moves only once
        // program.advance(500) has let the next pass run.
        EXPECT_EQ(markedPositions(*program.fake.appEvents.requestDockMenu()), previous) << command << ", before the pass";
        program.advance(500);
        EXPECT_EQ(markedPositions(*program.fake.appEvents.requestDockMenu()), marked) << command;
        previous = marked;
    }
}

TEST_F(DockMenuTest, EachRequestBuildsANewMenuThatStaysUntilTheNext) {
    const MenuMBS* first = program.fake.appEvents.requestDockMenu();
    // dockmenu holds the latest menu, and each request replaces it.
    EXPECT_EQ(mainWindow().aevents->dockmenu.get(), first);
    const MenuMBS* second = program.fake.appEvents.requestDockMenu();
    EXPECT_EQ(mainWindow().aevents->dockmenu.get(), second);
    EXPECT_EQ(MenuMBS::fromHandle(second->Handle()), second);
}

// One dock command and the state it should leave: enabled flags, mode, and the deadline in seconds
// after the command.
struct DockCommand {
    const char* code;
    bool enabledOn;
    std::int32_t mode;
    double seconds;  // deadline from the time of the command; 0 for none
};

void PrintTo(const DockCommand& c, std::ostream* os) { *os << c.code; }

class DockCommandTest : public ProgramTest, public ::testing::WithParamInterface<DockCommand> {};

TEST_P(DockCommandTest, ChangesTheStateAsTheSleepMenuDoesWithTheTimeReadOnEntry) {
    const DockCommand& c = GetParam();
    // Gives every case a running suspension to replace; the menu request is needed because codes
    // sent before any menu are not handled.
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor2hours"));  // any state before
    program.advance(90'000);
    program.fake.appEvents.requestDockMenu();
    const double now = program.now();

    EXPECT_TRUE(program.fake.appEvents.chooseCommand(c.code));

    EXPECT_EQ(program.enabledOn(), c.enabledOn);
    EXPECT_EQ(program.disabledOn(), !c.enabledOn);
    EXPECT_EQ(app().disableSleepMode, c.mode);
    // A case with 0 seconds expects a time of 0; otherwise the deadline counts from the time read
    // just before the command, so "Sl30" expects now + 1800.
    EXPECT_DOUBLE_EQ(app().disableSleepTime, c.seconds == 0 ? 0 : now + c.seconds);
}

// Each case is named after its code, so a failure shows which command it was.
INSTANTIATE_TEST_SUITE_P(StateCommands, DockCommandTest,
                         ::testing::Values(DockCommand{"NSlp", false, 1, 0}, DockCommand{"Slep", true, 0, 0},
                                           DockCommand{"Sl30", true, 2, 1800}, DockCommand{"Slp1", true, 3, 3600},
                                           DockCommand{"Slp2", true, 4, 7200}, DockCommand{"Slp6", true, 5, 21600},
                                           DockCommand{"Slp0", true, 0, 0}),
                         [](const auto& info) { return std::string(info.param.code); });

TEST_F(DockMenuTest, SleepNowFromTheDockSleepsAtOnce) {
    program.fake.appEvents.requestDockMenu();
    ASSERT_TRUE(program.fake.appEvents.chooseCommand("Slp0"));
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{"/usr/bin/pmset sleepnow"});
    EXPECT_EQ(app().AppCalledSleep, 1);
}

TEST_F(DockMenuTest, PreferencesBringsTheProgramToTheFrontAndShowsTheHiddenMainWindow) {
    mainWindow().closeBox();
    program.fake.appEvents.requestDockMenu();
    ASSERT_TRUE(program.fake.appEvents.chooseCommand("Pref"));
    EXPECT_EQ(program.fake.desktop.bringToFrontCount(), 1);
    EXPECT_TRUE(mainWindow().Visible());
    EXPECT_TRUE(mainWindow().isActive());
}

TEST_F(DockMenuTest, CustomShowsTheOneCustomWindowInFrontWithoutWaitingForIt) {
    program.fake.appEvents.requestDockMenu();
    ASSERT_TRUE(program.fake.appEvents.chooseCommand("SlpC"));
    EXPECT_EQ(program.fake.desktop.bringToFrontCount(), 1);
    auto* custom = program.openWindow<WindowCustomSleep>();
    ASSERT_NE(custom, nullptr);
    EXPECT_TRUE(custom->isActive());
    EXPECT_FALSE(custom->isModal());
    // The Sleep menu's Custom item runs this window modally; from the dock it is shown with no
    // modal loop.
    EXPECT_EQ(program.fake.loop.runModalCount(), 0);
    custom->TextField1()->typeKey("4");
    mainWindow().activate();

    // A second choice brings the same window forward with its typed text kept, and brings the
    // program to the front again.
    ASSERT_TRUE(program.fake.appEvents.chooseCommand("SlpC"));
    EXPECT_EQ(program.openWindow<WindowCustomSleep>(), custom) << "never a second one";
    EXPECT_TRUE(custom->isActive());
    EXPECT_EQ(custom->TextField1()->Text(), "4");
    EXPECT_EQ(program.fake.desktop.bringToFrontCount(), 2);
}

TEST_F(DockMenuTest, PreferencesAndCustomComeToTheFrontBeforeTheirWindowIsBuiltOrShown) {
    struct Case {
        const char* code;
        Window* (*window)(Program&);
    };
    const Case kCases[] = {
        {"Pref", [](Program& p) -> Window* { return p.openWindow<WindowPreferences>(); }},
        {"SlpC", [](Program& p) -> Window* { return p.openWindow<WindowCustomSleep>(); }},
    };
    mainWindow().closeBox();
    program.fake.appEvents.requestDockMenu();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.code);
        // Starts true, so the check fails if the front callback never runs.
        bool windowUpAtFront = true;
        // Runs while the program is being brought to the front and records whether the window is
        // already visible at that moment.
        program.fake.desktop.onBringToFront = [&] {
            Window* window = c.window(program);
            windowUpAtFront = window != nullptr && window->Visible();
        };
        ASSERT_TRUE(program.fake.appEvents.chooseCommand(c.code));
        EXPECT_FALSE(windowUpAtFront) << "the window was on screen before the program came to the front";
        Window* shown = c.window(program);
        ASSERT_NE(shown, nullptr);
        EXPECT_TRUE(shown->isActive());
    }
}

TEST_F(DockMenuTest, AnUnknownCodeOrASeparatorIsNotHandledAndChangesNothing) {
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor1hour"));
    const double deadline = app().disableSleepTime;
    program.fake.appEvents.requestDockMenu();
    // code("slp1") differs from "Slp1" only in letter case, so codes match exactly; 0 is the code
    // of the separators.
    for (std::int32_t unknown : {code("Quit"), code("slp1"), 0}) {
        EXPECT_FALSE(program.fake.appEvents.chooseCommand(unknown)) << unknown;
    }
    // Mode 3 and its deadline are still those set by the 1-hour suspension.
    EXPECT_EQ(app().disableSleepMode, 3);
    EXPECT_EQ(app().disableSleepTime, deadline);
    EXPECT_TRUE(program.enabledOn());
    EXPECT_EQ(app().openWindows().size(), 1u);
}

TEST_F(DockMenuTest, ACommandBeforeTheFirstMenuIsNotHandled) {
    // No menu has been requested yet, so not even the window commands are handled.
    for (const char* command : {"NSlp", "Slp0", "Pref", "SlpC"}) {
        EXPECT_FALSE(program.fake.appEvents.chooseCommand(command)) << command;
    }
    EXPECT_TRUE(program.enabledOn());
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_TRUE(program.takeCommands().empty());
    EXPECT_EQ(app().openWindows().size(), 1u);
    EXPECT_EQ(program.fake.desktop.bringToFrontCount(), 0);
}
