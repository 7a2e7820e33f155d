// The passes, the hot-corner delay and the wake handler while a modal window
// or a message box is up: its nested loop runs inside the event that showed
// it, so windows closed meanwhile wait to be destroyed until it goes, and
// must stay silent all that time.

#include "app/WindowCustomSleep.h"
#include "tests/monitor/MonitorFixture.h"

namespace {

constexpr const char* kLockCommand =
    "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";

// A modal thing the user opens, and how the user closes it.
struct Modal {
    const char* name;
    void (*open)(Program&);
    void (*close)(Program&);
};

WindowCustomSleep& customWindow(Program& p) { return *p.openWindow<WindowCustomSleep>(); }

const Modal kModals[] = {
    {"CustomWindowCancel", [](Program& p) { p.app().chooseMenuItem("SleepCustom"); },
     [](Program& p) { customWindow(p).PushButton2()->click(); }},
    {"CustomWindowEscape", [](Program& p) { p.app().chooseMenuItem("SleepCustom"); },
     [](Program& p) { customWindow(p).TextField1()->typeKey(TextField::kEscape); }},
    {"CustomWindowCloseBox", [](Program& p) { p.app().chooseMenuItem("SleepCustom"); },
     [](Program& p) { customWindow(p).closeBox(); }},
    {"HelpMessageBox", [](Program& p) { p.app().chooseMenuItem("HelpSlumbrixHelp"); },
     [](Program& p) { p.fake.desktop.closeMessage(); }},
};

void PrintTo(const Modal& m, std::ostream* os) { *os << m.name; }

class UnderModalTest : public StartedMonitorTest, public ::testing::WithParamInterface<Modal> {
protected:
    void SetUp() override {
        StartedMonitorTest::SetUp();
        pointAway();
        passes();
    }
    // Opens the modal thing, runs `whileUp` while it is up (inside the event
    // that opened it) and closes it; returns once the opening event has ended.
    void underModal(const std::function<void()>& whileUp) {
        bool ran = false;
        fake().loop.whileModal([&] {
            ran = true;
            EXPECT_EQ(fake().loop.nestedDepth(), 1);
            whileUp();
            GetParam().close(program);
        });
        GetParam().open(program);
        EXPECT_TRUE(ran) << "the opening command did not wait for its window";
        EXPECT_EQ(fake().loop.nestedDepth(), 0);
    }
    // The pointer touches the sleep corner, a pass sees it, it leaves, a pass sees that.
    void cancelledTouch() {
        pointAtCorner(2);
        passes();
        ASSERT_TRUE(delayWindowOpen());
        pointAway(7);
        passes();
        ASSERT_FALSE(delayWindowOpen());
        ASSERT_EQ(app().sleepCornerDelayActive, 0);
    }
};

TEST_P(UnderModalTest, ACancelledCornerNeverSleeps) {
    underModal([&] {
        cancelledTouch();
        advance(5'000);
        EXPECT_EQ(sleepCommands(), 0);
    });
    advance(5'000);
    EXPECT_EQ(sleepCommands(), 0);
}

TEST_P(UnderModalTest, TwoCancelledTouchesNeverSleep) {
    underModal([&] {
        cancelledTouch();
        advance(700);
        cancelledTouch();
        advance(5'000);
        EXPECT_EQ(sleepCommands(), 0);
    });
    advance(5'000);
    EXPECT_EQ(sleepCommands(), 0);
}

TEST_P(UnderModalTest, AnUncancelledTouchSleepsOnce1500MillisecondsAfterThePassThatSawIt) {
    underModal([&] {
        pointAtCorner(2);
        passes();
        const std::int64_t seen = nowMs();
        advance(1'499);
        EXPECT_EQ(sleepCommands(), 0);
        advance(1);
        EXPECT_EQ(sleepCommands(), 1);
        EXPECT_EQ(nowMs() - seen, 1'500);
        passes(6);  // the pointer rests on the corner
        EXPECT_EQ(sleepCommands(), 1);
    });
    passes(6);
    EXPECT_EQ(sleepCommands(), 1);
}

TEST_P(UnderModalTest, AForeignWakeStillLocks) {
    window().CheckBoxLockScreen()->click();
    ASSERT_TRUE(app().screenLockActive);
    program.takeCommands();
    underModal([&] {
        passes();
        fake().clock.jump(3'600);  // the machine slept on its own and wakes
        fake().wake.fireWake();
        EXPECT_EQ(program.takeCommands(), std::vector<std::string>{kLockCommand});
    });
    EXPECT_TRUE(program.takeCommands().empty());
}

INSTANTIATE_TEST_SUITE_P(Modals, UnderModalTest, ::testing::ValuesIn(kModals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
