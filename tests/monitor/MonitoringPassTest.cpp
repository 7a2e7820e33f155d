// The monitoring pass, step by step, as the machine and the user drive it.
// Default corners: sleep top-right (2), never-sleep bottom-right (3).

#include "tests/monitor/MonitorFixture.h"

namespace {

// Starts the program, then lets one pass absorb the pointer's first position, so each test begins
// on a pass boundary with no movement pending.
class PassTest : public StartedMonitorTest {
protected:
    void SetUp() override {
        StartedMonitorTest::SetUp();
        // Puts the pointer at (300, 300); later tests read lastMouseX == 300 as proof that no
        // movement test ran.
        pointAway();
        passes();  // the first pass sees the pointer's first position as a movement
    }
    // Puts the next pass exactly `seconds` before the deadline of a timed suspension.
    void suspendUntil(std::int32_t mode, double secondsAfterNextPass) {
        app().disableSleepMode = mode;
        // The deadline is now plus one pass interval (500 / 1000.0 = 0.5 s) plus the offset, so
        // suspendUntil(2, 0) makes the next pass see a deadline exactly equal to its own time.
        app().disableSleepTime = program.now() + kPassMs / 1000.0 + secondsAfterNextPass;
    }
};

TEST_F(PassTest, PassesFollowEvery500MillisecondsForTheProgramsWholeLifeHiddenWindowIncluded) {
    const int before = fake().dockTile.assignCount();
    // 10,000 ms / 500 ms = 20 passes, each assigning the dock tile once; closing the window must
    // not stop them, so the next 10 s bring the total to 40.
    advance(10'000);
    EXPECT_EQ(fake().dockTile.assignCount(), before + 20);
    window().closeBox();
    advance(10'000);
    EXPECT_EQ(fake().dockTile.assignCount(), before + 40);
}

// --- Disabled ---

TEST_F(PassTest, DisabledStoresModeOneReportsUserActivityAndLooksAtNothingElse) {
    window().CheckBoxAllowScreenDimming()->click();  // not for "Disabled"
    fake().processes.setFrontmost("Mail");
    // Recorded so the test can show that the Disabled pass makes no frontmost query.
    const int frontQueries = fake().processes.frontmostCount();
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    app().disableSleepMode = 4;  // whatever is stored, the button rules
    app().disableSleepTime = 99;
    const std::size_t reports = activityReports();
    pointAtCorner(3);  // never-sleep corner: not looked at

    // Expected of the Disabled pass: it rewrites the mode to 1 and the deadline to 0, sends one
    // activity report with value 1, starts no keep-awake process, and skips the movement test
    // although the pointer is on a corner.
    passes();
    EXPECT_EQ(app().disableSleepMode, 1);
    EXPECT_EQ(app().disableSleepTime, 0);
    EXPECT_EQ(status(), StatusText::kDisabled);
    ASSERT_EQ(activityReports(), reports + 1);
    EXPECT_EQ(fake().power.activityReports().back(), 1);
    EXPECT_EQ(keepAwakeRuns(), 0u);
    EXPECT_EQ(app().lastMouseX, 300);  // no movement test
    EXPECT_EQ(fake().processes.frontmostCount(), frontQueries);
    EXPECT_EQ(app().sleepInactive, 1);
}

TEST_F(PassTest, DisabledEndsEveryPassSoAPendingDelayRunsOut) {
    pointAtCorner(2);
    passes();
    // One delay is now pending from the sleep-corner arrival seen by the previous pass.
    ASSERT_EQ(app().sleepCornerDelayActive, 1);
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    pointAway();  // seen by no pass: they end at "Disabled"
    // The pending delay still puts the machine to sleep 1500 ms later, even though Disabled is
    // chosen.
    advance(1500);
    EXPECT_EQ(sleepCommands(), 1);
    // No pass ran its cancel step, so the flag stays set after the sleep.
    EXPECT_EQ(app().sleepCornerDelayActive, 1);
    passes();
    EXPECT_EQ(app().disableSleepMode, 1);  // stored again after the sleep cleared it
}

TEST_F(PassTest, ModeOneWithEnabledOnActsAsNoSuspensionAndKeepsTheDockMark) {
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    passes();
    window().Activeradiobutton()->click();
    // With a mode of 1 but Enabled clicked, the status counts down as with no suspension: 10 − 4 =
    // 6.00 minutes, and no activity is reported.
    systemSleepMinutes(10);
    idleMinutes(4);
    const std::size_t reports = activityReports();
    passes(2);
    EXPECT_EQ(status(), "CPU Sleep in 6.00 minutes.");
    EXPECT_EQ(activityReports(), reports);
    EXPECT_EQ(app().disableSleepMode, 1);
    EXPECT_EQ(dockMark(), 1);
}

// --- hot corners ---

TEST_F(PassTest, ArrivingOnTheSleepCornerStartsOneDelayAndEndsASuspension) {
    // A 600-second mode 3 suspension that the arrival on the sleep corner is expected to end.
    suspendUntil(3, 600);
    pointAtCorner(2);
    passes();
    EXPECT_EQ(app().sleepCornerDelayActive, 1);
    EXPECT_TRUE(delayWindowOpen());
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(app().disableSleepTime, 0);
    EXPECT_EQ(app().sleepInactive, 0);
}

TEST_F(PassTest, RestingOnTheSleepCornerStartsNoSecondDelayAndTheLaterStepsRun) {
    systemSleepMinutes(10);
    idleMinutes(1);
    pointAtCorner(2);
    passes();  // arrival
    // The arrival pass leaves another text; only the resting pass writes the countdown, 10 − 1 =
    // 9.00.
    const std::string before = status();
    passes();  // resting: steps 8 to 10 run
    EXPECT_EQ(status(), "CPU Sleep in 9.00 minutes.");
    EXPECT_NE(before, status());
    // Ten further seconds on the corner still give exactly one sleep, from the single delay
    // started on arrival.
    advance(10'000);
    EXPECT_EQ(sleepCommands(), 1);
}

TEST_F(PassTest, LeavingAndComingBackStartsANewDelay) {
    pointAtCorner(2);
    passes();
    pointAway();
    // The move away is seen by this pass, which closes the delay window.
    passes();  // cancelled
    EXPECT_FALSE(delayWindowOpen());
    pointAtCorner(2);
    passes();
    EXPECT_TRUE(delayWindowOpen());
    advance(1500);
    EXPECT_EQ(sleepCommands(), 1);
}

TEST_F(PassTest, AMovementSeenByTheCancelStepStartsNoDelayInTheSamePass) {
    pointAtCorner(2);
    passes();
    advance(1500);  // the delay puts the machine to sleep
    ASSERT_EQ(sleepCommands(), 1);
    // It wakes on a larger main screen with the pointer on its top-right pixel:
    // the first movement seen lands on the sleep corner.
    fake().pointer.setScreenSize(1920, 1080);
    // The top-right corner is now (1919, 0), a position that differs from the last one recorded,
    // so the pass counts it as a movement.
    pointAtCorner(2);
    passes();
    // That movement only cancels; no delay starts in the same pass although the pointer sits on
    // the sleep corner.
    EXPECT_EQ(app().sleepCornerDelayActive, 0);
    EXPECT_FALSE(delayWindowOpen());
    // Resting on the corner without moving starts no delay; only a real arrival after moving away
    // does.
    passes(4);
    EXPECT_FALSE(delayWindowOpen());
    pointAway();
    passes();
    pointAtCorner(2);
    passes();
    EXPECT_TRUE(delayWindowOpen());
}

TEST_F(PassTest, TheNeverSleepCornerKeepsAwakeAndEndsASuspensionForGood) {
    // An hour-long mode 4 suspension that the never-sleep corner is expected to end.
    suspendUntil(4, 3600);
    pointAtCorner(3);
    const std::size_t reports = activityReports();
    passes(3);
    EXPECT_EQ(status(), StatusText::kInactive);
    // One activity report per pass while the pointer rests on the never-sleep corner.
    EXPECT_EQ(activityReports(), reports + 3);
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(app().disableSleepTime, 0);
    pointAway();
    passes();
    // Leaving the corner does not bring the suspension back: the mode stays 0.
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(app().sleepInactive, 0);
}

TEST_F(PassTest, EqualCornersSkipTheCornerStepWithItsMovementTest) {
    // Puts the never-sleep corner on top-right as well, so both corner codes are equal.
    window().NeverFadeSpot(1)->click();  // top-right in both groups
    window().moveMouse(1, 1);
    ASSERT_EQ(app().neverSleepSpot, app().sleepspot);
    pointAtCorner(2);
    const std::size_t reports = activityReports();
    passes(4);
    EXPECT_FALSE(delayWindowOpen());
    EXPECT_EQ(activityReports(), reports);
    // With equal corners the whole corner step is skipped: no delay, no reports, and lastMouseX
    // keeps the 300 from SetUp.
    EXPECT_EQ(app().lastMouseX, 300);  // the movement test did not run
    EXPECT_EQ(status(), StatusText::kNever);
}

TEST_F(PassTest, WithEqualCornersAPendingDelayIsStillCancelled) {
    pointAtCorner(2);
    passes();
    ASSERT_TRUE(delayWindowOpen());
    window().BevelButtonClearSleepNow()->click();
    // With both corners cleared the codes are equal, yet the movement seen by the next pass must
    // still close the pending delay and prevent the sleep.
    window().BevelButtonClearNeverSleep()->click();  // both -1
    pointAway();
    passes();
    EXPECT_FALSE(delayWindowOpen());
    advance(2000);
    EXPECT_EQ(sleepCommands(), 0);
}

TEST_F(PassTest, OnlyTheExactCornerPixelsOfTheMainScreenCount) {
    // Points one pixel off the top-right corner in x or in y, or beyond the screen's edge, must
    // start no delay.
    for (auto [x, y] : {std::pair{1438, 0}, std::pair{1439, 1}, std::pair{1440, 0}, std::pair{-1, 0}}) {
        pointAt(x, y);
        passes();
        EXPECT_FALSE(delayWindowOpen()) << x << "," << y;
    }
}

// Uses the plain started fixture, so no pass has run yet; with the sleep corner moved to top-left,
// a pointer already on (0, 0) at start must not count as an arrival.
TEST_F(StartedMonitorTest, AtStartAPointerOnTheTopLeftPixelCountsAsNotMoved) {
    window().fadespot(0)->click();  // sleep corner top-left
    window().moveMouse(1, 1);
    pointAtCorner(1);
    passes(2);
    EXPECT_FALSE(delayWindowOpen());
}

// --- timed suspension ---

TEST_F(PassTest, ATimedSuspensionKeepsAwakeAndShowsTheMinutesLeft) {
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor1hour"));
    passes();
    // One pass, or 0.5 s, into a 60-minute suspension leaves 59.99166 minutes, shown as 59.99.
    EXPECT_EQ(status(), "CPU Sleep in 59.99 minutes.");
    EXPECT_EQ(app().sleepInactive, 1);
    EXPECT_EQ(fake().power.activityReports().back(), 1);
}

TEST_F(PassTest, ADeadlineEqualToNowIsStillInForce) {
    // The next pass sees a deadline equal to its own time, which still keeps the machine awake.
    suspendUntil(2, 0);
    passes();
    EXPECT_EQ(status(), "CPU Sleep in 0.00 minutes.");
    EXPECT_EQ(app().disableSleepMode, 2);
    EXPECT_EQ(app().sleepInactive, 1);
    const std::size_t reports = activityReports();
    passes();  // the deadline is now below now
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(app().disableSleepTime, 0);
    EXPECT_EQ(app().sleepInactive, 0);
    EXPECT_EQ(activityReports(), reports);
    // The pass that ends the suspension writes no status, so the previous 0.00 text stays.
    EXPECT_EQ(status(), "CPU Sleep in 0.00 minutes.");  // the ending pass writes nothing
}

// --- system setting and own idle timer ---

TEST_F(PassTest, SystemSettingZeroNeverSleepsByTheOwnTimer) {
    // Turns on the program's own idle timer; with a system setting of 0, even 500 idle minutes
    // must not fire it.
    window().CheckboxEnableIdleTimer()->click();
    window().moveMouse(1, 1);
    systemSleepMinutes(0);
    idleMinutes(500);
    passes(10);
    EXPECT_EQ(status(), StatusText::kNever);
    EXPECT_EQ(sleepCommands(), 0);
}

TEST_F(PassTest, TheOwnTimerFiresOncePerCrossing) {
    window().CheckboxEnableIdleTimer()->click();
    window().moveMouse(1, 1);
    systemSleepMinutes(10);
    idleMinutes(9.5);
    passes();
    // 10 − 9.5 = 0.50 minutes left; the idle time is recorded so that the next pass can detect a
    // crossing.
    EXPECT_EQ(status(), "CPU Sleep in 0.50 minutes.");
    EXPECT_EQ(app().lastMinutesIdle, 9.5);

    // Idle goes from 9.5 to 10, reaching the setting from below, so one sleep fires.
    idleMinutes(10);  // reached: fires
    passes();
    EXPECT_EQ(sleepCommands(), 1);
    EXPECT_EQ(status(), StatusText::kSleepingNow);
    EXPECT_EQ(app().lastMinutesIdle, 10);

    idleMinutes(12);  // still above: the status keeps its text, nothing fires
    passes(5);
    EXPECT_EQ(sleepCommands(), 1);
    EXPECT_EQ(status(), StatusText::kSleepingNow);

    // Dropping below the setting rearms the timer, so the later rise to 10.2 fires a second sleep.
    idleMinutes(0.1);  // the user came back
    passes();
    idleMinutes(10.2);
    passes();
    EXPECT_EQ(sleepCommands(), 2);
}

TEST_F(MonitorTest, TheRecordedIdleStartsAtZeroSoAFirstPassPastTheSettingFires) {
    // MonitorTest is not started yet, so the settings file is written before start() reads it.
    program.storeSettings({{"TimerActive", "true"}});
    systemSleepMinutes(5);
    idleMinutes(7);
    start();
    // The recorded idle starts at 0, so a first reading of 7 against a setting of 5 counts as a
    // crossing.
    passes();
    EXPECT_EQ(sleepCommands(), 1);
}

TEST_F(PassTest, WithTheOwnTimerOffTheRecordingGoesOnAndNothingFires) {
    systemSleepMinutes(10);
    idleMinutes(3);
    passes();
    // Recording continues with the own timer off, yet the crossing from 3 to 11 fires nothing and
    // leaves the 7.00 text (10 − 3).
    EXPECT_EQ(app().lastMinutesIdle, 3);
    idleMinutes(11);
    passes(3);
    EXPECT_EQ(sleepCommands(), 0);
    EXPECT_EQ(status(), "CPU Sleep in 7.00 minutes.");  // kept from before the crossing
}

TEST_F(PassTest, ASettingLoweredBelowTheRecordedIdleWaitsForANewCrossing) {
    window().CheckboxEnableIdleTimer()->click();
    window().moveMouse(1, 1);
    systemSleepMinutes(30);
    idleMinutes(20);
    passes();
    // Both the new reading and the recorded idle of 20 are above the new setting of 10, so no
    // crossing happens until the idle falls below 10 and rises again.
    systemSleepMinutes(10);  // idle is above the new setting, the record too
    passes(3);
    EXPECT_EQ(sleepCommands(), 0);
    idleMinutes(1);
    passes();
    idleMinutes(10);
    passes();
    EXPECT_EQ(sleepCommands(), 1);
}

// --- what a hidden window shows ---

TEST_F(PassTest, WhileHiddenOnlyTheListedApplicationAndSleepingNowAreWritten) {
    // Once hidden, Disabled, a timed suspension and the never-sleep corner must all leave the
    // status text unchanged.
    window().closeBox();
    const std::string shown = status();
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    passes();
    EXPECT_EQ(status(), shown);
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor30minutes"));
    passes();
    EXPECT_EQ(status(), shown);
    pointAtCorner(3);
    passes();
    EXPECT_EQ(status(), shown);
    pointAway();

    // Mail is both listed and frontmost, so after Resume the hidden window is still expected to
    // show kInactive.
    app().suspendedApps = "Mail<|>";
    fake().processes.setFrontmost("Mail");
    ASSERT_TRUE(app().chooseMenuItem("SleepResumeSleep"));
    passes();
    EXPECT_EQ(status(), StatusText::kInactive);

    fake().processes.setFrontmost("Finder");
    // Sets the own timer directly: 6 idle minutes against a setting of 5 fires a sleep, whose text
    // is also written while hidden.
    app().timerActive = true;
    systemSleepMinutes(5);
    idleMinutes(6);
    passes();
    EXPECT_EQ(status(), StatusText::kSleepingNow);
}

// --- badge and Dock mark ---

TEST_F(PassTest, TheBadgeFollowsOnePassBehind) {
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor30minutes"));
    // The badge lags one pass: it stays empty on the first keep-awake pass, shows Sleep Off on the
    // next, and lingers for one pass after Resume.
    passes();  // keeps awake
    EXPECT_EQ(badge(), "");
    passes();
    EXPECT_EQ(badge(), "Sleep Off");
    ASSERT_TRUE(app().chooseMenuItem("SleepResumeSleep"));
    passes();  // keeps nothing awake
    EXPECT_EQ(badge(), "Sleep Off");
    passes();
    EXPECT_EQ(badge(), "");
}

TEST_F(PassTest, TheDockMarkIsStoredBeforeThePassChangesTheMode) {
    // The first pass sees a deadline equal to now and marks item 3; the second pass ends the
    // suspension but keeps the mark it stored first; only the third clears it.
    suspendUntil(3, 0);
    passes();
    EXPECT_EQ(dockMark(), 3);
    passes();  // ends the suspension, after storing the mark
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(dockMark(), 3);
    const MenuMBS* menu = fake().appEvents.requestDockMenu();
    ASSERT_NE(menu, nullptr);
    // The Dock menu built from the stored mark puts a diamond on item 3.
    EXPECT_EQ(menu->Mark(3), MenuMBS::kDiamondMark);
    passes();
    EXPECT_EQ(dockMark(), 0);

    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    // An out-of-range mode still gives mark 1 under Disabled.
    app().disableSleepMode = 5;
    passes();
    EXPECT_EQ(dockMark(), 1);  // "Disabled" marks item 1 whatever the mode
}

// --- the listed application step ---

TEST_F(PassTest, APassMakesOneFrontmostQueryAndNeverWalksTheProcessList) {
    app().suspendedApps = "Keynote<|>";
    fake().processes.setFrontmost("Keynote");
    const int walks = fake().processes.walkCount();
    const int fronts = fake().processes.frontmostCount();
    passes(10);
    // Ten passes make exactly ten frontmost queries and leave the process-walk count where it was.
    EXPECT_EQ(fake().processes.frontmostCount(), fronts + 10);
    EXPECT_EQ(fake().processes.walkCount(), walks);
    EXPECT_EQ(status(), StatusText::kInactive);
    EXPECT_EQ(app().sleepInactive, 1);
}

}  // namespace
