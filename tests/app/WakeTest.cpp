#include <gtest/gtest.h>

#include "tests/support/ProgramFixture.h"

namespace {

const std::string kLock = "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";
const std::string kSleep = "/usr/bin/pmset sleepnow";

using WakeTest = ProgramTest;

void turnLockDesktopOn(Program& program) {
    program.mainWindow().CheckBoxLockScreen()->click();
    ASSERT_TRUE(program.app().screenLockActive);
}

}  // namespace

struct WakeCase {
    const char* name;
    bool ownSleep;  // "Sleep Now" put the machine to sleep
    bool lockDesktop;
    std::vector<std::string> commandsAtWake;
};

void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.name; }

class WakeCaseTest : public ProgramTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeCaseTest, LocksOnlyAfterASleepTheProgramDidNotStart) {
    const WakeCase& c = GetParam();
    if (c.lockDesktop) {
        turnLockDesktopOn(program);
    }
    if (c.ownSleep) {
        ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    }
    program.takeCommands();

    program.fake.wake.fireWake();

    EXPECT_EQ(program.takeCommands(), c.commandsAtWake);
    EXPECT_EQ(app().AppCalledSleep, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WakeCaseTest,
                         ::testing::Values(WakeCase{"SystemSleepLockOn", false, true, {kLock}},
                                           WakeCase{"SystemSleepLockOff", false, false, {}},
                                           WakeCase{"OwnSleepLockOn", true, true, {}},
                                           WakeCase{"OwnSleepLockOff", true, false, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WakeTest, SleepNowWithLockDesktopLocksOnceBeforeSleepingAndNotAgainAtTheWake) {
    turnLockDesktopOn(program);
    ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep}));
    program.fake.wake.fireWake();
    EXPECT_TRUE(program.takeCommands().empty());
    EXPECT_EQ(app().AppCalledSleep, 0);
}

TEST_F(WakeTest, EachOfTwoSystemSleepsInARowLocks) {
    turnLockDesktopOn(program);
    program.fake.wake.fireWake();
    program.fake.wake.fireWake();
    EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kLock}));
}

TEST_F(WakeTest, AWakeAfterAnOwnSleepThatFailedClearsTheFlagSoTheNextWakeLocks) {
    turnLockDesktopOn(program);
    ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    program.takeCommands();
    program.fake.wake.fireWake();  // whatever sleep it ends
    program.fake.wake.fireWake();
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{kLock});
}

// What the sleep command did decides whether the next wake is the
// program's own: a refused sleep (logind's error reply, a fallback's non-zero
// exit) brings no wake of its own, so the user's next sleep locks on waking;
// a sleep logind has not answered yet may still come, so its wake does not.
struct OutcomeCase {
    const char* name;
    int lockErrorCode;
    int sleepErrorCode;
    std::int32_t flagAfterSleep;
    std::vector<std::string> commandsAtWake;
};

void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class SleepOutcomeTest : public ProgramTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(SleepOutcomeTest, ARefusedSleepLeavesTheNextWakeToLock) {
    const OutcomeCase& c = GetParam();
    turnLockDesktopOn(program);
    program.fake.shell.answerWith(kLock, c.lockErrorCode);
    program.fake.shell.answerWith(kSleep, c.sleepErrorCode);
    ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    ASSERT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep}));
    EXPECT_EQ(app().AppCalledSleep, c.flagAfterSleep);

    program.fake.shell.answerWith(kLock, 0);
    program.fake.wake.fireWake();  // the user's own sleep, or the one logind carried out late

    EXPECT_EQ(program.takeCommands(), c.commandsAtWake);
    EXPECT_EQ(app().AppCalledSleep, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, SleepOutcomeTest,
    ::testing::Values(OutcomeCase{"Slept", 0, 0, 1, {}},
                      OutcomeCase{"RefusedByLogind", 0, kShellFailed, 0, {kLock}},
                      OutcomeCase{"FallbackExitedNonZero", 0, 3, 0, {kLock}},
                      OutcomeCase{"NotAnsweredInTime", 0, kShellNoAnswer, 1, {}},
                      OutcomeCase{"LockRefusedSleepDone", kShellFailed, 0, 1, {}},
                      OutcomeCase{"LockUnansweredSleepRefused", kShellNoAnswer, kShellFailed, 0, {kLock}}),
    [](const auto& info) { return std::string(info.param.name); });

// logind may answer Suspend only after the sleep command stopped waiting (a
// polkit check on a loaded machine, a block inhibitor): a refusal then is a
// refusal all the same, and the user's own next sleep locks on waking; a late
// success leaves the wake of that sleep to the program. Once a later Sleep Now
// has started, that one's outcome counts: a refusal of the earlier one, also
// while the later one's lock waits for the screen locker, changes nothing.
enum class AnswerComes { BeforeAnotherSleep, WhileALaterLockWaits, AfterALaterSleep };

struct LateCase {
    const char* name;
    int lateErrorCode;
    AnswerComes comes;
    std::vector<std::string> commandsAtWake;
};

void PrintTo(const LateCase& c, std::ostream* os) { *os << c.name; }

class LateAnswerTest : public ProgramTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateAnswerTest, ALateRefusalLeavesTheNextWakeToLock) {
    const LateCase& c = GetParam();
    turnLockDesktopOn(program);
    program.fake.shell.leaveUnanswered(kSleep);
    ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    ASSERT_EQ(program.takeCommands(), (std::vector<std::string>{kLock, kSleep}));
    EXPECT_EQ(app().AppCalledSleep, 1) << "unanswered yet: the sleep may still come";
    program.advance(1500);

    switch (c.comes) {
        case AnswerComes::BeforeAnotherSleep:
            program.fake.shell.answerLate(c.lateErrorCode);
            break;
        case AnswerComes::WhileALaterLockWaits:
            program.fake.shell.whileRunning(kLock, [&] {
                program.advance(300);
                program.fake.shell.answerLate(c.lateErrorCode);
                program.advance(300);
            });
            ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));  // done at once this time
            break;
        case AnswerComes::AfterALaterSleep:
            ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));  // done at once this time
            program.fake.shell.answerLate(c.lateErrorCode);
            break;
    }
    program.advance(60000);
    EXPECT_EQ(program.fake.shell.unansweredCount(), 0u);
    program.takeCommands();
    program.fake.wake.fireWake();  // the user's own sleep, or the one logind carried out

    EXPECT_EQ(program.takeCommands(), c.commandsAtWake);
    EXPECT_EQ(app().AppCalledSleep, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LateAnswerTest,
    ::testing::Values(LateCase{"RefusedLate", kShellFailed, AnswerComes::BeforeAnotherSleep, {kLock}},
                      LateCase{"SleptLate", kShellDone, AnswerComes::BeforeAnotherSleep, {}},
                      LateCase{"RefusedWhileALaterLockWaits", kShellFailed, AnswerComes::WhileALaterLockWaits, {}},
                      LateCase{"RefusedAfterALaterSleep", kShellFailed, AnswerComes::AfterALaterSleep, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WakeTest, ARefusedSleepWithLockDesktopOffLocksNothingAtTheWake) {
    program.fake.shell.answerWith(kSleep, kShellFailed);
    ASSERT_TRUE(app().chooseMenuItem("SleepSleepNow"));
    EXPECT_EQ(app().AppCalledSleep, 0);
    EXPECT_EQ(app().disableSleepMode, 0);
    program.takeCommands();
    program.fake.wake.fireWake();
    EXPECT_TRUE(program.takeCommands().empty());
}

TEST_F(WakeTest, ASecondNewDocumentLeavesWakesLocking) {
    // The second start-up replaces the notifier; the old one goes after the new one is made.
    app().start();
    turnLockDesktopOn(program);
    program.fake.wake.fireWake();
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{kLock});
}

TEST(WakeWithoutNotifications, NoWakeIsHandledAndLockDesktopIsWithdrawn) {
    Program program;
    program.fake.wake.setValid(false);
    program.storeSettings({{"screenLockActive", "true"}});
    program.start();
    EXPECT_FALSE(program.app().screenLockActive);
    EXPECT_FALSE(program.mainWindow().CheckBoxLockScreen()->Enabled());
    program.app().screenLockActive = true;  // even were it on, no wake reaches the program
    program.fake.wake.fireWake();
    EXPECT_TRUE(program.takeCommands().empty());
}
