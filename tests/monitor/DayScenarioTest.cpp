// One working day with Slumbrix, in virtual time, across the whole program:
// menus, the Dock menu, the main window, the passes, sleep, lock and wake.

#include "tests/monitor/MonitorFixture.h"

namespace {

constexpr const char* kLockCommand =
    "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";

class DayScenarioTest : public MonitorTest {
protected:
    static constexpr std::int64_t kMinute = 60'000;

    // The user works: input keeps the idle time near zero while time passes.
    void work(std::int64_t minutes) {
        idleMinutes(0.2);
        pointAway(static_cast<int>(minutes));
        advance(minutes * kMinute);
    }
    // The user is away: the idle time grows with the clock.
    void away(std::int64_t minutes) {
        for (std::int64_t ms = 0; ms < minutes * kMinute; ms += kPassMs) {
            idleSeconds_ += kPassMs / 1000.0;
            fake().idle.setIdleSeconds(idleSeconds_);
            advance(kPassMs);
        }
    }
    void comeBack() {
        idleSeconds_ = 0;
        idleMinutes(0);
    }
    // The machine sleeps for a while and wakes.
    void sleepAndWake(double hours) {
        fake().clock.jump(hours * 3600);
        fake().wake.fireWake();
    }

    double idleSeconds_ = 0;
};

TEST_F(DayScenarioTest, AWholeDay) {
    // 07:00 First start: no settings file yet. The user sets up the window.
    fake().processes.setRunning({"loginwindow", "Dock", "Finder", "Keynote", "Mail"});
    systemSleepMinutes(30);
    start();
    EXPECT_TRUE(window().fadespot(1)->Value());       // sleep corner: top-right
    EXPECT_TRUE(window().NeverFadeSpot(2)->Value());  // never-sleep corner: bottom-right
    window().CheckBoxLockScreen()->click();
    window().CheckboxEnableIdleTimer()->click();
    window().CheckBoxAllowScreenDimming()->click();
    const BevelButton& add = *window().BevelButtonAddSuspendedApps();
    ASSERT_EQ(add.List(1), "Keynote");
    window().BevelButtonAddSuspendedApps()->chooseMenuRow(1);
    window().deactivate();  // the user switches to Mail: the window saves
    EXPECT_EQ(fileSetting("suspendedApps"), "Keynote<|>");
    EXPECT_EQ(fileSetting("TimerActive"), "true");
    EXPECT_EQ(fileSetting("screenLockActive"), "true");

    work(120);
    EXPECT_EQ(status(), "CPU Sleep in 29.80 minutes.");
    EXPECT_EQ(badge(), "");
    EXPECT_EQ(sleepCommands(), 0);

    // 09:00 "Suspend Sleep for 1 hour" from the Dock menu.
    ASSERT_NE(fake().appEvents.requestDockMenu(), nullptr);
    ASSERT_TRUE(fake().appEvents.chooseCommand("Slp1"));
    EXPECT_EQ(app().disableSleepMode, 3);
    EXPECT_EQ(fake().appEvents.requestDockMenu()->Mark(3), 0);  // marked from the next pass on
    passes();
    EXPECT_EQ(fake().appEvents.requestDockMenu()->Mark(3), MenuMBS::kDiamondMark);
    EXPECT_EQ(status(), "CPU Sleep in 59.99 minutes.");
    EXPECT_EQ(badge(), "");
    passes();
    EXPECT_EQ(badge(), "Sleep Off");

    // The user leaves for 50 minutes: the suspension holds the machine awake
    // through the background keep-awake command (screen dimming allowed).
    const std::size_t reportsBefore = activityReports();
    away(50);
    EXPECT_EQ(sleepCommands(), 0);
    EXPECT_EQ(activityReports(), reportsBefore);
    EXPECT_EQ(keepAwakeRuns(), 1u);
    EXPECT_TRUE(keepAwakeRunning());
    EXPECT_EQ(status(), "CPU Sleep in 9.98 minutes.");
    comeBack();

    // 10:00 The suspension ends; the badge and the mark follow a pass later,
    // and the keep-awake command ends a second after its last renewal.
    work(10);
    EXPECT_FALSE(keepAwakeRunning());
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(badge(), "");
    EXPECT_EQ(dockMark(), 0);
    EXPECT_EQ(fake().appEvents.requestDockMenu()->Mark(3), 0);
    EXPECT_EQ(sleepCommands(), 0);

    // 10:30 A presentation: Keynote in front while nobody touches the machine.
    fake().processes.setFrontmost("Keynote");
    away(45);
    EXPECT_EQ(status(), StatusText::kInactive);
    EXPECT_EQ(badge(), "Sleep Off");
    EXPECT_EQ(sleepCommands(), 0);
    EXPECT_EQ(keepAwakeRuns(), 2u);
    fake().processes.setFrontmost("Mail");
    comeBack();
    work(60);
    EXPECT_EQ(badge(), "");
    EXPECT_FALSE(keepAwakeRunning());
    program.takeCommands();

    // 12:15 Lunch: the pointer goes to the sleep corner; locked, then asleep.
    pointAtCorner(2);
    passes();
    EXPECT_TRUE(program.takeCommands().empty());
    advance(1500);
    EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLockCommand, kSleepCommand}));
    sleepAndWake(1);
    EXPECT_TRUE(program.takeCommands().empty());  // its own sleep: no second lock
    EXPECT_EQ(app().AppCalledSleep, 0);
    passes(4);
    EXPECT_TRUE(delayWindowOpen());  // until the pointer moves
    work(1);
    EXPECT_FALSE(delayWindowOpen());
    EXPECT_EQ(app().sleepCornerDelayActive, 0);

    // 13:15 Afternoon work, then the user goes home: the own idle timer puts
    // the machine to sleep once, when the idle time reaches 30 minutes.
    work(240);
    away(29);
    EXPECT_TRUE(program.takeCommands().empty());
    away(2);
    EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLockCommand, kSleepCommand}));
    away(60);
    EXPECT_TRUE(program.takeCommands().empty());
    EXPECT_EQ(status(), StatusText::kSleepingNow);

    // The night. The wake that ends the program's own sleep locks nothing; the
    // wake after a sleep the system started itself locks the desktop.
    sleepAndWake(10);
    EXPECT_TRUE(program.takeCommands().empty());
    sleepAndWake(1);
    EXPECT_EQ(program.takeCommands(), (std::vector<std::string>{kLockCommand}));

    // Next morning: a two-hour suspension, and the user quits while it runs.
    comeBack();
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor2hours"));
    passes();
    ASSERT_TRUE(keepAwakeRunning());
    const int writes = fileWrites();
    program.stop();
    EXPECT_EQ(fileWrites(), writes + 1);
    EXPECT_EQ(fileSetting("SleepSpot"), "2");
    EXPECT_EQ(fileSetting("NeverSleepSpot"), "3");
    EXPECT_FALSE(keepAwakeRunning());
}

}  // namespace
