/*
 * Tests the TestWindow timer against the fake platform's clock: mode 0 is off, mode 1 fires once
 * and mode 2 repeats every period. Each test sets the mode, moves simulated time forward with
 * advance() and counts the tick actions in the log, so the results depend only on simulated
 * milliseconds.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/TestWindow.h"

namespace {

// Counts the entries that start with "Test:Tick.Action"; rfind at position 0 matches only a
// prefix.
int firings(const EventLog& log) {
    return static_cast<int>(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("Test:Tick.Action", 0) == 0; }));
}

}  // namespace

class TimerTest : public FrameworkTest {
protected:
    // Every test starts with a 500 ms period and the timer off.
    TimerTest() : timer(testWindow()->timer) { timer->setPeriod(500); }
    Timer* timer;
};

TEST_F(TimerTest, AnOffTimerNeverFires) {
    fake.advance(10'000);
    EXPECT_EQ(firings(log), 0);
    EXPECT_FALSE(timer->armed());
}

TEST_F(TimerTest, FireOnceIsOffWhenItsActionRuns) {
    timer->setMode(1);
    fake.advance(499);
    EXPECT_EQ(firings(log), 0);
    // The 500th millisecond is the first one that fires the timer.
    fake.advance(1);
    EXPECT_EQ(log.back(), "Test:Tick.Action mode 0");
    fake.advance(5'000);
    EXPECT_EQ(firings(log), 1);
}

TEST_F(TimerTest, TheHandlerCanArmAFireOnceTimerAgain) {
    int fired = 0;
    timer->onAction = [&] {
        ++fired;
        timer->setMode(1);
    };
    timer->setMode(1);
    // The action re-arms the timer each time, so 2000 ms give 2000 / 500 = 4 firings.
    fake.advance(2'000);
    EXPECT_EQ(fired, 4);
}

TEST_F(TimerTest, RepeatingFiresEveryPeriod) {
    timer->setMode(2);
    // The timer fires at 500, 1000 and 1500 ms; the next firing would be at 2000.
    fake.advance(1'600);
    EXPECT_EQ(firings(log), 3);
    EXPECT_EQ(log.back(), "Test:Tick.Action mode 2");
}

TEST_F(TimerTest, SettingTheModeOnAnArmedTimerLeavesTheCountdownRunning) {
    timer->setMode(1);
    fake.advance(300);
    // Neither call restarts the countdown, so the timer still fires at 300 + 200 = 500 ms.
    timer->setMode(1);
    timer->setMode(2);
    fake.advance(200);
    EXPECT_EQ(firings(log), 1) << "due 500 ms after the first arming";
}

TEST_F(TimerTest, ResetRestartsTheCountdown) {
    timer->setMode(1);
    fake.advance(300);
    timer->Reset();
    fake.advance(499);
    EXPECT_EQ(firings(log), 0);
    fake.advance(1);
    EXPECT_EQ(firings(log), 1);
}

TEST_F(TimerTest, ResetOnAnOffTimerDoesNotArmIt) {
    timer->Reset();
    fake.advance(1'000);
    EXPECT_EQ(firings(log), 0);
}

TEST_F(TimerTest, ModeZeroStopsIt) {
    timer->setMode(2);
    fake.advance(600);
    timer->setMode(0);
    fake.advance(5'000);
    EXPECT_EQ(firings(log), 1);
}

TEST_F(TimerTest, ANewPeriodCountsFromNow) {
    timer->setMode(1);
    fake.advance(400);
    // The 1500 ms countdown starts here, 400 ms in, not at the arming.
    timer->setPeriod(1'500);
    fake.advance(1'499);
    EXPECT_EQ(firings(log), 0);
    fake.advance(1);
    EXPECT_EQ(firings(log), 1);
}

TEST_F(TimerTest, ATimerDiesWithItsWindow) {
    timer->setMode(2);
    // An armed timer is one pending loop entry, and closing the window removes it.
    const std::size_t pending = fake.loop.pendingCount();
    testWindow()->Close();
    EXPECT_EQ(fake.loop.pendingCount(), pending - 1);
    fake.advance(5'000);
    EXPECT_EQ(firings(log), 0);
}

TEST_F(TimerTest, AnActionThatClosesItsWindowRunsToItsEndAndTheWindowGoesAfter) {
    timer->onAction = [this] {
        testWindow()->Close();
        testWindow()->label->setText("reached");  // a fresh window: the old one is closed
    };
    timer->setMode(1);
    fake.advance(500);
    // Exactly one window is alive after the event: the closed one is gone, and the fresh one the
    // action created remains.
    EXPECT_EQ(TestWindow::alive, 1);
    EXPECT_EQ(testWindow()->label->Text(), "reached");
}
