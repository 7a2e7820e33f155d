#include <gtest/gtest.h>

#include "app/WindowCustomSleep.h"
#include "tests/support/ProgramFixture.h"

namespace {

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
