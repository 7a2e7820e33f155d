#include <gtest/gtest.h>

#include "app/WindowCustomSleep.h"
#include "monitor/WindowSleepCornerDelay.h"
#include "tests/support/ProgramFixture.h"

namespace {

const std::string kLock = "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";
const std::string kSleep = "/usr/bin/pmset sleepnow";

using SleepCommandsTest = ProgramTest;

// The sleep-suspension state: the two radio buttons, mode and deadline.
struct SuspensionState {
    bool enabledOn;
    bool disabledOn;
    std::int32_t mode;
    double deadline;
    bool operator==(const SuspensionState&) const = default;
};

std::ostream& operator<<(std::ostream& os, const SuspensionState& s) {
    return os << "{Enabled " << s.enabledOn << ", Disabled " << s.disabledOn << ", mode " << s.mode << ", deadline "
              << std::fixed << s.deadline << "}";
}

SuspensionState stateOf(const Program& p) {
    return {p.enabledOn(), p.disabledOn(), p.app().disableSleepMode, p.app().disableSleepTime};
}

}  // namespace

// One command from each of three starting states.
struct Transition {
    const char* command;
    // The state afterwards; nullopt: unchanged. The deadline counts from now.
    std::optional<SuspensionState> after;
};

void PrintTo(const Transition& t, std::ostream* os) { *os << t.command; }

class TransitionTest : public ProgramTest, public ::testing::WithParamInterface<Transition> {};

TEST_P(TransitionTest, FromAnyStateTheCommandWritesItsState) {
    const Transition& t = GetParam();
    const std::vector<std::pair<const char*, const char*>> starts = {
        {"no suspension", nullptr},
        {"Disabled on", "SleepDisableSleep"},
        {"timed suspension", "SleepSuspendSleepfor1hour"},
    };
    for (const auto& [startName, setUp] : starts) {
        SCOPED_TRACE(startName);
        if (setUp) {
            ASSERT_TRUE(app().chooseMenuItem(setUp));
        }
        program.advance(60'000);  // a minute of passes between commands
        SuspensionState before = stateOf(program);
        // Custom... (the one command without a state of its own) waits for
        // its window: look while it is up, then cancel.
        std::optional<SuspensionState> whileUp;
        if (!t.after) {
            program.fake.loop.whileModal([&] {
                whileUp = stateOf(program);
                program.openWindow<WindowCustomSleep>()->PushButton2()->click();
            });
        }
        app().chooseMenuItem(t.command);
        SuspensionState expected = before;
        if (t.after) {
            expected = *t.after;
            if (expected.deadline != 0) expected.deadline += program.now();
        }
        EXPECT_EQ(stateOf(program), expected);
        if (!t.after) {
            EXPECT_EQ(whileUp, expected) << "the window was up and changed nothing";
        }
        ASSERT_TRUE(app().chooseMenuItem("SleepResumeSleep"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SleepMenu, TransitionTest,
    ::testing::Values(Transition{"SleepDisableSleep", SuspensionState{false, true, 1, 0}},
                      Transition{"SleepResumeSleep", SuspensionState{true, false, 0, 0}},
                      Transition{"SleepSuspendSleepfor30minutes", SuspensionState{true, false, 2, 1800}},
                      Transition{"SleepSuspendSleepfor1hour", SuspensionState{true, false, 3, 3600}},
                      Transition{"SleepSuspendSleepfor2hours", SuspensionState{true, false, 4, 7200}},
                      Transition{"SleepSuspendSleepfor6hours", SuspensionState{true, false, 5, 21600}},
                      Transition{"SleepSleepNow", SuspensionState{true, false, 0, 0}},
                      Transition{"SleepCustom", std::nullopt}),
    [](const auto& info) { return std::string(info.param.command); });

TEST_F(SleepCommandsTest, ASecondTimedCommandReplacesTheDeadlineCountingFromItsOwnTime) {
    const double start = program.now();
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor30minutes"));
    program.advance(20 * 60'000);
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor30minutes"));
    EXPECT_DOUBLE_EQ(app().disableSleepTime, start + 50 * 60);
}

TEST_F(SleepCommandsTest, ThePanelFollowsTheRadioButtonsACommandSets) {
    // "Disabled" clicked by the user, then a command puts "Enabled" back on:
    // the panel must be usable again without a second click.
    mainWindow().inactiveradiobutton()->click();
    ASSERT_FALSE(mainWindow().GroupBox2()->Enabled());
    const struct {
        const char* command;
        bool panelEnabled;
    } cases[] = {
        {"SleepResumeSleep", true},
        {"SleepDisableSleep", false},
        {"SleepSuspendSleepfor1hour", true},
        {"SleepDisableSleep", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(app().chooseMenuItem(c.command));
        EXPECT_EQ(mainWindow().CheckboxEnableIdleTimer()->Enabled(), c.panelEnabled);
        EXPECT_EQ(mainWindow().GroupBox2()->Enabled(), c.panelEnabled);
        EXPECT_EQ(mainWindow().ListboxSuspendedApps()->Enabled(), c.panelEnabled);
    }
}

TEST_F(SleepCommandsTest, SleepNowWhileDisabledWakesOnEnabledWithNoSuspension) {
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    program.advance(1000);
    ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    program.fake.clock.jump(3600);  // the machine slept
    program.fake.wake.fireWake();
    program.advance(1000);
    EXPECT_EQ(stateOf(program), (SuspensionState{true, false, 0, 0}));
}

TEST_F(SleepCommandsTest, CustomOnlyShowsItsWindowModallyAndCancelKeepsTheRunningSuspension) {
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor2hours"));
    const SuspensionState before = stateOf(program);
    program.fake.loop.whileModal([&] {
        EXPECT_EQ(stateOf(program), before);
        program.advance(10'000);
        program.openWindow<WindowCustomSleep>()->PushButton2()->click();
    });
    EXPECT_FALSE(app().chooseMenuItem("SleepCustom"));
    EXPECT_EQ(program.fake.loop.runModalCount(), 1);
    EXPECT_EQ(stateOf(program), before);
}

TEST_F(SleepCommandsTest, CommandsWorkWhileTheMainWindowIsHiddenAndLeaveItHidden) {
    mainWindow().closeBox();
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    EXPECT_FALSE(mainWindow().Visible());
    EXPECT_TRUE(program.disabledOn());
    EXPECT_EQ(app().openWindows().size(), 1u) << "no second main window";
    program.advance(1000);
    EXPECT_EQ(program.fake.power.activityReports().empty(), false) << "the passes act on the hidden buttons";
}

// "Sleep Now" with "Lock Desktop" on: the lock runs to its end while the loop
// turns (on the desktop it waits up to 2 s for the screen locker), and what
// arrives meanwhile must neither outlive a quit nor sleep the machine twice.
class SleepNowWhileLockingTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        mainWindow().CheckBoxLockScreen()->click();  // "Lock Desktop" on, stored at the next save
        ASSERT_TRUE(app().screenLockActive);
        program.advance(1000);
        program.takeCommands();
    }
    // Sleep Now from the Sleep menu; `whileLocking` runs while the lock runs.
    void sleepNowWhileLocking(std::function<void()> whileLocking) {
        bool ran = false;
        program.fake.shell.whileRunning(kLock, [&] {
            program.advance(400);
            whileLocking();
            ran = true;
        });
        app().chooseMenuItem("SleepSleepNow");
        ASSERT_TRUE(ran) << "the lock did not run";
    }
};

TEST_F(SleepNowWhileLockingTest, AQuitDuringTheLockEndsItAndNothingSleepsAfter) {
    const int writesBefore = program.fake.files.replaceCount();
    sleepNowWhileLocking([&] { app().Quit(); });
    EXPECT_TRUE(program.fake.loop.quitCalled());
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{kLock}) << "a command ran after the quit";
    EXPECT_EQ(program.fake.files.replaceCount(), writesBefore + 1) << "the quit saved the settings other than once";
    program.advance(5000);
    EXPECT_TRUE(program.takeCommands().empty());
}

TEST_F(SleepNowWhileLockingTest, IconMenuCommandsChosenDuringTheLockAreDropped) {
    // Each as a Sleep Now and one that would change the state.
    for (const char* code : {"Slp0", "NSlp", "Slp1", "Pref"}) {
        SCOPED_TRACE(code);
        mainWindow().closeBox();  // hidden, so that "Pref" would show it
        sleepNowWhileLocking([&] {
            // The menu opens, built from the state of the moment; then the item is chosen.
            ASSERT_NE(program.fake.appEvents.requestDockMenu(), nullptr);
            EXPECT_FALSE(program.fake.appEvents.chooseCommand(code));
        });
        EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep})) << "one lock, one sleep";
        EXPECT_TRUE(program.enabledOn());
        EXPECT_EQ(app().disableSleepMode, 0);
        EXPECT_EQ(app().disableSleepTime, 0);
        EXPECT_FALSE(mainWindow().Visible());
        program.advance(1000);
        EXPECT_TRUE(program.takeCommands().empty());
        EXPECT_TRUE(program.enabledOn());
    }
    // Once the command has ended the icon menu works again.
    EXPECT_TRUE(program.fake.appEvents.chooseCommand("NSlp"));
    EXPECT_TRUE(program.disabledOn());
}

TEST_F(SleepNowWhileLockingTest, ARequestToShowTheWindowDuringTheLockIsServedAfterTheCommand) {
    mainWindow().closeBox();
    sleepNowWhileLocking([&] {
        app().afterCommand([&] {
            app().setFrontmost(true);
            mainWindow().Show();
        });
        EXPECT_FALSE(mainWindow().Visible()) << "shown while the command ran";
        program.advance(2000);
        EXPECT_FALSE(mainWindow().Visible()) << "shown while the command ran";
    });
    EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep}));
    EXPECT_FALSE(mainWindow().Visible());
    program.advance(0);
    EXPECT_TRUE(mainWindow().Visible());
    EXPECT_TRUE(mainWindow().isActive());
    EXPECT_TRUE(program.takeCommands().empty());
}

// One Sleep Now, one sleep: every way in to a sleep, taken while a sleep
// waits for the lock, is ignored, also a hot-corner delay that falls due
// meanwhile and runs once the wait is over; after the sleep a request sleeps
// again.
TEST_F(SleepNowWhileLockingTest, ASleepUnderWayIgnoresEveryFurtherSleepRequest) {
    struct Way {
        const char* name;
        std::function<void()> before;  // ahead of Sleep Now
        std::function<void()> during;  // 400 ms into the lock's 2 s wait
    };
    const Way ways[] = {
        {"Ctrl+0", nullptr, [&] { EXPECT_TRUE(app().pressShortcut("Cmd+0")); }},
        {"the Sleep menu", nullptr, [&] { EXPECT_TRUE(app().chooseMenuItem("SleepSleepNow")); }},
        {"the tray menu's Sleep Now", nullptr,
         [&] {
             ASSERT_NE(program.fake.appEvents.requestDockMenu(), nullptr);
             program.fake.appEvents.chooseCommand("Slp0");
         }},
        {"the sleep corner",
         [&] {
             // The pointer arrives on the sleep corner and a pass sees it: the
             // delay runs out 1500 ms later, inside the lock's wait.
             program.fake.pointer.setPointer(program.fake.pointer.ScreenWidth() - 1, 0);
             program.advance(500);
             ASSERT_NE(program.openWindow<WindowSleepCornerDelay>(), nullptr) << "no delay started";
         },
         nullptr},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        program.fake.pointer.setPointer(300, 300);
        program.advance(1000);
        program.takeCommands();
        if (way.before) way.before();
        program.fake.shell.whileRunning(kLock, [&] {
            program.advance(400);
            if (way.during) way.during();
            program.advance(1600);
        });
        ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
        program.advance(5000);
        EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep})) << "one lock, one sleep";
        // Once that sleep is over, Sleep Now sleeps again.
        ASSERT_TRUE(app().pressShortcut("Cmd+0"));
        EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep}));
    }
}
