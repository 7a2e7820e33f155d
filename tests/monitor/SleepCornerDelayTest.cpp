// The hot-corner delay: the hidden window whose timer sleeps the machine
// 1500 ms after the pass that saw the pointer arrive on the sleep corner.

#include "tests/monitor/MonitorFixture.h"

namespace {

// Same start as PassTest: one pass absorbs the pointer's first position, so arriveBeforeAPass
// starts on a pass boundary.
class DelayTest : public StartedMonitorTest {
protected:
    void SetUp() override {
        StartedMonitorTest::SetUp();
        pointAway();
        passes();
    }
    // The pointer arrives on the sleep corner `msBeforePass` before a pass sees
    // it; returns the time of that pass.
    std::int64_t arriveBeforeAPass(std::int64_t msBeforePass = 200) {
        // Relies on the current time being a pass boundary: with the default 200, it advances 300
        // ms, moves the pointer, then 200 ms more, so the pass at +500 is the first to see the
        // arrival.
        advance(kPassMs - msBeforePass);
        pointAtCorner(2);
        advance(msBeforePass);
        return nowMs();
    }
    // Finds the delay window by class name, giving nullptr when none is open.
    WindowSleepCornerDelay* delayWindow() {
        return static_cast<WindowSleepCornerDelay*>(
            Application::current().findWindow(WindowSleepCornerDelay::kClassFullName));
    }
};

TEST_F(DelayTest, TheSleepFollowsThePassThatSawTheArrivalBy1500MillisecondsEvenWhileHidden) {
    window().closeBox();
    const std::string shown = status();
    const std::int64_t seen = arriveBeforeAPass();
    ASSERT_TRUE(delayWindowOpen());
    // One millisecond before the timer fires: no sleep yet, and the hidden main window's status is
    // unchanged.
    advance(1499);
    EXPECT_EQ(sleepCommands(), 0);
    EXPECT_EQ(status(), shown);
    // At exactly 1500 ms after the pass that saw the arrival, the sleep is sent and the sleeping
    // text is written even while hidden.
    advance(1);
    EXPECT_EQ(nowMs() - seen, 1500);
    EXPECT_EQ(sleepCommands(), 1);
    EXPECT_EQ(status(), StatusText::kSleepingNow);
    EXPECT_EQ(app().AppCalledSleep, 1);
}

TEST_F(DelayTest, AMovementSeenInTimeCancelsTheSleep) {
    app().disableSleepMode = 3;
    app().disableSleepTime = program.now() + 3600;
    const std::string before = status();
    // The arrival pass clears the mode 3 suspension; the movement 100 ms later is seen by the next
    // pass, which cancels the delay.
    arriveBeforeAPass();
    advance(100);
    pointAway(5);
    passes();
    EXPECT_FALSE(delayWindowOpen());
    EXPECT_EQ(app().sleepCornerDelayActive, 0);
    advance(5000);
    EXPECT_EQ(sleepCommands(), 0);
    EXPECT_EQ(app().disableSleepMode, 0);  // the arrival's clearing stands
    EXPECT_EQ(app().disableSleepTime, 0);
}

TEST_F(DelayTest, AMovementNoPassHasSeenWhenTheTimerFiresCancelsNothing) {
    const std::int64_t seen = arriveBeforeAPass();
    // The movement happens at +1200 and the next pass falls at +1500, the same moment the timer
    // fires, so the sleep goes ahead.
    advance(1200);
    pointAway(5);  // the next pass comes at the same moment as the timer, after it
    advance(1500 - 1200);
    EXPECT_EQ(nowMs() - seen, 1500);
    EXPECT_EQ(sleepCommands(), 1);
}

TEST_F(DelayTest, TheFlagAndTheWindowStayAfterFiringUntilAMovement) {
    arriveBeforeAPass();
    advance(1500);
    ASSERT_EQ(sleepCommands(), 1);
    // Six passes without movement leave the window and the flag in place, while the disarmed timer
    // sends no second sleep.
    passes(6);
    EXPECT_TRUE(delayWindowOpen());
    EXPECT_EQ(app().sleepCornerDelayActive, 1);
    EXPECT_FALSE(delayWindow()->Timer1()->armed());
    EXPECT_EQ(sleepCommands(), 1);
    pointAway(9);
    passes();
    EXPECT_FALSE(delayWindowOpen());
    EXPECT_EQ(app().sleepCornerDelayActive, 0);
}

TEST_F(DelayTest, TheDelayWindowIsNeverVisibleAndSitsAboveTheScreen) {
    arriveBeforeAPass();
    WindowSleepCornerDelay* delay = delayWindow();
    ASSERT_NE(delay, nullptr);
    EXPECT_FALSE(delay->Visible());
    // Placed at top −100 while the delay runs, and the main window stays in front.
    EXPECT_EQ(delay->Top(), -100);
    EXPECT_EQ(app().frontWindow(), &window());
    advance(1500);
    EXPECT_FALSE(delay->Visible());
}

TEST_F(DelayTest, ANewDelayWindowIsHiddenWithItsTimerOff) {
    // Calling instance() twice returns the same hidden window with its timer at mode 0, so no
    // sleep comes in the following 5 s.
    WindowSleepCornerDelay* delay = WindowSleepCornerDelay::instance();
    EXPECT_EQ(delay->Title(), "Untitled");
    EXPECT_EQ(delay->Width(), 64);
    EXPECT_EQ(delay->Height(), 64);
    EXPECT_EQ(delay->MinWidth(), 64);
    EXPECT_EQ(delay->MaxHeight(), 32000);
    EXPECT_FALSE(delay->CloseButton());
    EXPECT_TRUE(delay->Resizeable());
    EXPECT_FALSE(delay->MinimizeButton());
    EXPECT_FALSE(delay->MaximizeButton());
    EXPECT_FALSE(delay->Visible());
    EXPECT_EQ(delay->Timer1()->Mode(), 0);
    EXPECT_EQ(delay->Timer1()->Period(), 1500);
    EXPECT_EQ(WindowSleepCornerDelay::instance(), delay);  // one instance
    EXPECT_EQ(app().sleepCornerDelayActive, 0);
    advance(5000);
    EXPECT_EQ(sleepCommands(), 0);
}

TEST_F(DelayTest, ClosingTheDelayWindowDestroysItAndTheNextAccessMakesAFreshOne) {
    arriveBeforeAPass();
    pointAway(3);
    passes();  // closed by the pass
    EXPECT_EQ(delayWindow(), nullptr);
    WindowSleepCornerDelay* fresh = WindowSleepCornerDelay::instance();
    EXPECT_EQ(fresh->Timer1()->Mode(), 0);
    // A fresh window sits at top 0, unlike the −100 seen while a delay runs.
    EXPECT_EQ(fresh->Top(), 0);  // init has not moved it
}

}  // namespace
