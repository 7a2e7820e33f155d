// The keep-awake engine: user-activity reports, and the background keep-awake
// command under its 1000 ms watchdog.

#include "tests/monitor/MonitorFixture.h"

namespace {

// Keeps the machine awake through the never-sleep corner (bottom-right) with
// "Allow screen dimming" on: every pass asks for the background command.
class KeepAwakeTest : public StartedMonitorTest {
protected:
    void SetUp() override {
        StartedMonitorTest::SetUp();
        window().CheckBoxAllowScreenDimming()->click();
        pointAway();
        passes();
    }
    const FakeShell::Run& run(std::size_t index) { return fake().shell.backgroundRun(index); }
};

TEST_F(KeepAwakeTest, ModeOneReportsUserActivityOnly) {
    window().CheckBoxAllowScreenDimming()->click();  // off again
    pointAtCorner(3);
    const std::size_t reports = activityReports();
    passes(4);
    EXPECT_EQ(activityReports(), reports + 4);
    for (int selector : fake().power.activityReports()) EXPECT_EQ(selector, 1);
    EXPECT_EQ(keepAwakeRuns(), 0u);
    EXPECT_EQ(app().sleepInactive, 1);
}

TEST_F(KeepAwakeTest, ModeFiveStartsTheCommandOnceAndEveryPassRenewsIt) {
    Shell* openingShell = window().sleepShell.get();
    ASSERT_NE(openingShell, nullptr);
    EXPECT_EQ(openingShell->Mode(), 2);
    EXPECT_FALSE(openingShell->IsRunning());

    const std::size_t reports = activityReports();
    pointAtCorner(3);
    passes(20);
    ASSERT_EQ(keepAwakeRuns(), 1u);
    EXPECT_EQ(run(0).line, kKeepAwakeCommand);
    EXPECT_TRUE(run(0).running);
    EXPECT_EQ(window().sleepShell->Mode(), 1);
    EXPECT_EQ(fake().shell.runToEndLines().size(), 0u);  // started in the background
    EXPECT_EQ(activityReports(), reports);                // no user-activity reports
    EXPECT_EQ(app().sleepInactive, 1);
    EXPECT_TRUE(window().TimerSleep()->armed());
}

TEST_F(KeepAwakeTest, TheWatchdogEndsTheCommand1000MillisecondsAfterTheLastRenewal) {
    pointAtCorner(3);
    passes(3);
    pointAway();  // the next pass no longer asks
    const std::int64_t lastRenewal = nowMs();
    advance(999);
    EXPECT_TRUE(run(0).running);
    advance(1);
    EXPECT_FALSE(run(0).running);
    EXPECT_TRUE(run(0).closedByProgram);
    EXPECT_EQ(nowMs() - lastRenewal, 1000);
    advance(5000);
    EXPECT_EQ(keepAwakeRuns(), 1u);  // nothing starts it again
}

TEST_F(KeepAwakeTest, ACommandThatDiedIsStartedAgainByTheNextPass) {
    pointAtCorner(3);
    passes();
    fake().shell.endBackground(0);
    passes();
    ASSERT_EQ(keepAwakeRuns(), 2u);
    EXPECT_TRUE(run(1).running);
    EXPECT_EQ(run(1).line, kKeepAwakeCommand);
}

struct EndingCase {
    const char* name;
    void (*stopAsking)(WindowPreferences&, App&);
};

const EndingCase kEndings[] = {
    {"ScreenDimmingSwitchedOff", [](WindowPreferences& w, App&) { w.CheckBoxAllowScreenDimming()->click(); }},
    {"DisabledChosen", [](WindowPreferences&, App& a) { EXPECT_TRUE(a.chooseMenuItem("SleepDisableSleep")); }},
};

class KeepAwakeEndingTest : public KeepAwakeTest, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(KeepAwakeEndingTest, UserActivityTakesOverAndTheCommandEndsAbout1000MillisecondsLater) {
    pointAtCorner(3);
    passes(2);
    GetParam().stopAsking(window(), app());
    const std::size_t reports = activityReports();
    passes();  // user activity, while the command still runs: both in force
    EXPECT_EQ(activityReports(), reports + 1);
    EXPECT_TRUE(run(0).running);
    passes();
    EXPECT_FALSE(run(0).running);
    passes(6);
    EXPECT_EQ(keepAwakeRuns(), 1u);
    EXPECT_EQ(activityReports(), reports + 8);
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepAwakeEndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeepAwakeTest, APassDelayedBeyondTheWatchdogStartsANewCommand) {
    pointAtCorner(3);
    passes();
    window().TimerMain()->setMode(0);  // a long pass holds the loop
    advance(1200);
    EXPECT_FALSE(run(0).running);
    window().TimerMain()->setMode(1);
    passes();
    ASSERT_EQ(keepAwakeRuns(), 2u);
    EXPECT_TRUE(run(1).running);
}

TEST_F(KeepAwakeTest, QuittingLeavesNoKeepAwakeCommandRunning) {
    pointAtCorner(3);
    passes(2);
    ASSERT_TRUE(keepAwakeRunning());
    app().Quit();  // the windows are destroyed; the application object still lives
    EXPECT_FALSE(keepAwakeRunning());
    EXPECT_TRUE(run(0).closedByProgram);
}

// Direct calls, for the values the pass never uses.
TEST_F(KeepAwakeTest, OtherSelectorsBelowFiveAreReportedAndValuesAboveFiveOnlyRenew) {
    window().doDontSleep(3);
    EXPECT_EQ(fake().power.activityReports().back(), 3);
    EXPECT_EQ(app().sleepInactive, 1);

    app().sleepInactive = 0;
    window().doDontSleep(6);
    EXPECT_EQ(keepAwakeRuns(), 0u);
    EXPECT_EQ(app().sleepInactive, 1);
    EXPECT_TRUE(window().TimerSleep()->armed());
}

}  // namespace
