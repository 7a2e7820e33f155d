/*
 * Checks the wrapper classes (Date, System, Shell, ProcessMBS, the power and idle calls, MenuMBS,
 * the application-event listener and the wake notifier) against the fakes held by the
 * FrameworkTest fixture. Each wrapper reads state the test sets on a fake, or leaves calls the
 * fake records. The Shell tests cover run-to-end and background modes, error codes, unanswered
 * lines answered later, and what stops once the application quits. Other tests show that while a
 * command runs to its end, icon-menu commands are dropped and `afterCommand` actions wait for a
 * later event.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/framework/CarbonApplicationEventsMBS.h"
#include "platform/framework/Date.h"
#include "platform/framework/MenuMBS.h"
#include "platform/framework/PowerMBS.h"
#include "platform/framework/ProcessMBS.h"
#include "platform/framework/Shell.h"
#include "platform/framework/System.h"
#include "platform/framework/WakeNotifierMBS.h"
#include "tests/framework/TestWindow.h"

using ::testing::ElementsAre;

// `Date` follows the fake clock: `advance(1500)` adds 1.5 s, and `clock.jump(3600)` adds wall
// seconds only, giving 3601.5. `Screen(1)` reads as width 0 in this setup. `version.fail` makes
// `Gestalt` answer false for that selector.
TEST_F(FrameworkTest, DateAndSystemReadThePlatform) {
    const double start = Date().TotalSeconds();
    fake.advance(1'500);
    EXPECT_DOUBLE_EQ(Date().TotalSeconds() - start, 1.5);
    fake.clock.jump(3'600);
    EXPECT_DOUBLE_EQ(Date().TotalSeconds() - start, 3'601.5);

    fake.pointer.setPointer(1439, 0);
    fake.pointer.setScreenSize(1440, 900);
    EXPECT_EQ(System::MouseX(), 1439);
    EXPECT_EQ(System::MouseY(), 0);
    EXPECT_EQ(Screen(0).Width, 1440);
    EXPECT_EQ(Screen(0).Height, 900);
    EXPECT_EQ(Screen(1).Width, 0);

    std::int32_t answer = -1;
    EXPECT_TRUE(System::Gestalt("sysv", answer));
    EXPECT_EQ(answer, 0x1068);
    fake.version.fail("sys1");
    EXPECT_FALSE(System::Gestalt("sys1", answer));
}

// Mode 0 runs to its end, while modes 1 and 2 run in the background. `Close` marks the run
// `closedByProgram`, whereas `endBackground` ends it from outside. Leaving the block destroys
// `kept` and ends its run. The awake line ran twice and the kept line once, making three
// background lines.
TEST_F(FrameworkTest, ShellModeZeroRunsToTheEndAndOtherModesInTheBackground) {
    {
        Shell now;
        now.Execute("/usr/bin/pmset sleepnow");
        EXPECT_FALSE(now.IsRunning());

        Shell awake;
        awake.setMode(1);
        awake.Execute("/usr/bin/pmset noidle");
        EXPECT_TRUE(awake.IsRunning());
        awake.Close();
        EXPECT_FALSE(awake.IsRunning());
        EXPECT_TRUE(fake.shell.backgroundRun(0).closedByProgram);

        awake.Execute("/usr/bin/pmset noidle");
        fake.shell.endBackground(1);  // it died alone
        EXPECT_FALSE(awake.IsRunning());

        Shell kept;
        kept.setMode(2);
        kept.Execute("/usr/bin/pmset noidle");
        EXPECT_EQ(fake.shell.runningBackgroundCount(), 1u);
    }
    EXPECT_EQ(fake.shell.runningBackgroundCount(), 0u) << "a background command never outlives its shell";
    EXPECT_THAT(fake.shell.runToEndLines(), ElementsAre("/usr/bin/pmset sleepnow"));
    EXPECT_EQ(fake.shell.backgroundLines().size(), 3u);
}

// `answerWith` sets a line's outcome, and a line given none, such as "done", reports 0.
// `kShellNoAnswer` shows as `Shell::kNoAnswer`. After `app.Quit` the line does not run, and
// `ErrorCode` is neither 0 nor `kNoAnswer`.
TEST_F(FrameworkTest, ShellErrorCodeTellsWhatBecameOfTheLastLineRunToItsEnd) {
    fake.shell.answerWith("refused", kShellFailed);
    fake.shell.answerWith("exits 3", 3);
    fake.shell.answerWith("unanswered", kShellNoAnswer);
    Shell shell;
    const std::vector<std::pair<std::string, int>> runs = {
        {"refused", kShellFailed}, {"done", 0}, {"exits 3", 3}, {"unanswered", Shell::kNoAnswer}, {"done", 0}};
    for (const auto& [line, errorCode] : runs) {
        shell.Execute(line);
        EXPECT_EQ(shell.ErrorCode(), errorCode) << line;
    }

    shell.Execute("done");
    ASSERT_EQ(shell.ErrorCode(), 0);
    app.Quit();
    shell.Execute("done");
    EXPECT_NE(shell.ErrorCode(), 0) << "a line that never ran was reported done";
    EXPECT_NE(shell.ErrorCode(), Shell::kNoAnswer);
}

// A line left unanswered may be answered at any moment, also while another
// line runs to its end: the handler hears it as an event of its own once that
// command has ended, also after its Shell has gone, and never once the
// application quits.
TEST_F(FrameworkTest, ShellHearsALateAnswerAfterTheRunningCommandAndNeverOnceTheApplicationQuits) {
    // `leaveUnanswered` makes the next run of "sleep" report `kNoAnswer` and stay open to a later
    // `answerLate`.
    std::vector<int> heard;
    auto runUnanswered = [&] {
        fake.shell.leaveUnanswered("sleep");
        Shell shell;
        shell.onLateAnswer = [&](int errorCode) { heard.push_back(errorCode); };
        shell.Execute("sleep");
        EXPECT_EQ(shell.ErrorCode(), Shell::kNoAnswer);
    };
    runUnanswered();
    // The answer arrives inside the lock command's nested loop, where `advance(100)` still does
    // not deliver it. It is heard only at the `advance(0)` after the command ends.
    fake.shell.whileRunning("lock", [&] {
        fake.shell.answerLate(kShellFailed);
        fake.advance(100);
        EXPECT_TRUE(heard.empty()) << "heard while another command ran";
    });
    Shell().Execute("lock");
    fake.advance(0);
    EXPECT_EQ(heard, std::vector<int>{kShellFailed});

    // This time the late answer arrives after the quit, so the handler list keeps its single
    // entry.
    runUnanswered();
    app.Quit();
    fake.shell.answerLate(kShellDone);
    fake.advance(0);
    EXPECT_EQ(heard, std::vector<int>{kShellFailed});
}

// `cancelClose` makes the first `Quit` fail, so `quitting()` stays false and the line still runs.
// After the second `Quit`, neither mode runs anything: the command count stays at 1 and the
// background shell reports not running.
TEST_F(FrameworkTest, ShellRunsNothingOnceTheApplicationQuitsButAgainWhenAWindowCancelsTheQuit) {
    testWindow()->cancelClose = true;
    app.Quit();  // the window stops the quit
    ASSERT_FALSE(app.quitting());
    Shell shell;
    shell.Execute("/usr/bin/pmset sleepnow");
    EXPECT_THAT(fake.shell.runToEndLines(), ElementsAre("/usr/bin/pmset sleepnow"));

    testWindow()->cancelClose = false;
    app.Quit();
    ASSERT_TRUE(app.quitting());
    shell.Execute("/usr/bin/pmset sleepnow");
    Shell background;
    background.setMode(1);
    background.Execute("/usr/bin/pmset noidle");
    EXPECT_EQ(fake.shell.commands().size(), 1u) << "a command ran after the quit";
    EXPECT_FALSE(background.IsRunning());
}

// While a line runs to its end, `commandRunning` is true, `chooseCommand` answers false and the
// listener never hears it, and `afterCommand` queues its action. The queued action runs at the
// next event after the command, not inside the command's own event. Outside a command, the
// icon-menu command is delivered and the action runs at once. An action still queued at the quit
// is dropped.
TEST_F(FrameworkTest, WhileACommandRunsToItsEndIconMenuCommandsAreDroppedAndOtherActionsWait) {
    struct Listener : CarbonApplicationEventsMBS {
        std::vector<std::int32_t> commands;
        bool Event_ProcessCommand(std::int32_t, std::int32_t command, std::int32_t, std::int32_t) override {
            commands.push_back(command);
            return true;
        }
    } listener;
    listener.Listen();
    std::vector<std::string> done;
    fake.shell.whileRunning("lock", [&] {
        EXPECT_TRUE(app.commandRunning());
        EXPECT_FALSE(fake.appEvents.chooseCommand("Slp0"));
        app.afterCommand([&] { done.push_back("shown"); });
        fake.advance(100);
        EXPECT_TRUE(done.empty()) << "an action ran while the command ran";
    });
    Shell shell;
    shell.Execute("lock");
    EXPECT_FALSE(app.commandRunning());
    EXPECT_TRUE(listener.commands.empty()) << "a command chosen during another ran";
    EXPECT_TRUE(done.empty()) << "the waiting action ran inside the command's own event";
    fake.advance(0);
    EXPECT_THAT(done, ElementsAre("shown"));

    // Outside a command both act at once.
    EXPECT_TRUE(fake.appEvents.chooseCommand("Slp0"));
    app.afterCommand([&] { done.push_back("at once"); });
    EXPECT_THAT(done, ElementsAre("shown", "at once"));
    EXPECT_EQ(listener.commands.size(), 1u);

    // An action still waiting when the application quits never runs.
    fake.shell.whileRunning("lock", [&] { app.afterCommand([&] { done.push_back("after the quit"); }); });
    shell.Execute("lock");
    app.Quit();
    fake.advance(1000);
    EXPECT_EQ(done.size(), 2u);
}

// The script's `advance(500)` leaves the call due at 300 held. `afterDueCalls` queues its action
// behind it, so `advance(0)` gives "held" and then "after". An action queued before the quit never
// runs.
TEST_F(FrameworkTest, AnActionAfterTheDueCallsRunsBehindThoseACommandHeldAndNeverAfterAQuit) {
    std::vector<std::string> done;
    fake.loop.schedule(300, [&] { done.push_back("held"); });
    fake.shell.whileRunning("lock", [&] { fake.advance(500); });
    {
        Shell shell;
        shell.Execute("lock");
    }
    app.afterDueCalls([&] { done.push_back("after"); });
    EXPECT_TRUE(done.empty()) << "the action ran inside the event that asked for it";
    fake.advance(0);
    EXPECT_THAT(done, ElementsAre("held", "after"));

    app.afterDueCalls([&] { done.push_back("after the quit"); });
    app.Quit();
    fake.advance(1000);
    EXPECT_EQ(done.size(), 2u);
}

// `GetFirstProcess` starts a walk and `GetNextProcess` steps until it answers false. After the
// walk, `Name` is empty and further steps stay false. `walkCount` counts walks started, one here,
// and `frontmostCount` counts the two `GetFrontProcess` calls. With no frontmost process, `Name`
// is empty.
TEST_F(FrameworkTest, ProcessCursorWalksAllOrStandsOnTheFrontmost) {
    fake.processes.setRunning({"Finder", "Mail"});
    ProcessMBS p;
    std::vector<std::string> walked;
    if (p.GetFirstProcess()) {
        do walked.push_back(p.Name());
        while (p.GetNextProcess());
    }
    EXPECT_THAT(walked, ElementsAre("Finder", "Mail"));
    EXPECT_EQ(p.Name(), "");
    EXPECT_FALSE(p.GetNextProcess());

    fake.processes.setFrontmost("Mail");
    EXPECT_TRUE(p.GetFrontProcess());
    EXPECT_EQ(p.Name(), "Mail");
    fake.processes.setFrontmost(std::nullopt);
    EXPECT_FALSE(p.GetFrontProcess());
    EXPECT_EQ(p.Name(), "");
    EXPECT_EQ(fake.processes.walkCount(), 1);
    EXPECT_EQ(fake.processes.frontmostCount(), 2);

    fake.processes.setRunning({});
    EXPECT_FALSE(p.GetFirstProcess());
}

// Each call reaches its fake. The idle time is in nanoseconds, so 90'000'000'000 is 90 s. The
// report, the badge label with its assignment count, and the bring-to-front count are all
// recorded.
TEST_F(FrameworkTest, PowerIdleAndBadgeReachThePlatform) {
    fake.idle.setIdleNanoseconds(90'000'000'000ull);
    EXPECT_EQ(MacGlobalIdleTimeMBS(), 90'000'000'000ull);
    fake.power.setMinutesToSleep(10);
    EXPECT_EQ(IOPMMBS().MinutesToSleep(), 10);
    UpdateSystemActivity(1);
    EXPECT_THAT(fake.power.activityReports(), ElementsAre(1));
    NSApplicationMBS().dockTile().setBadgeLabel("Sleep Off");
    EXPECT_EQ(fake.dockTile.badge(), "Sleep Off");
    EXPECT_EQ(fake.dockTile.assignCount(), 1);
    app.setFrontmost(true);
    EXPECT_EQ(fake.desktop.bringToFrontCount(), 1);
}

// Item positions start at 1, and `items()` indexes from 0: position 1 is "Disable Sleep",
// `items()[0]`, and the separator is `items()[1]`. Position 0 answers `CommandID` 0, and settings
// at position 5 lie outside the menu and are ignored. The handle is 0 until `NewMenu`, and
// `fromHandle` finds the menu only while it lives.
TEST(MenuMBSTest, ItemsByPositionAndTheHandleRegistry) {
    std::intptr_t handle = 0;
    {
        MenuMBS menu;
        EXPECT_EQ(menu.Handle(), 0);
        ASSERT_TRUE(menu.NewMenu(1000, "Dockmenu"));
        menu.AppendItem("Disable Sleep");
        menu.AppendItem("-");
        menu.setCommandID(1, OSTypeFromStringMBS("NSlp"));
        menu.setMark(1, MenuMBS::kDiamondMark);
        menu.setMark(5, MenuMBS::kDiamondMark);  // outside: ignored
        EXPECT_FALSE(menu.markable(1)) << "an item is a command until it is said to bear the mark";
        menu.setMarkable(1, true);
        menu.setMarkable(5, true);  // outside: ignored
        EXPECT_EQ(menu.CommandID(1), 0x4E536C70);
        EXPECT_EQ(menu.Mark(1), 19);
        EXPECT_TRUE(menu.markable(1));
        EXPECT_FALSE(menu.markable(2));
        EXPECT_FALSE(menu.markable(5));
        EXPECT_EQ(menu.CommandID(0), 0);
        EXPECT_TRUE(menu.items()[1].separator());
        handle = menu.Handle();
        EXPECT_EQ(MenuMBS::fromHandle(handle), &menu);
    }
    EXPECT_EQ(MenuMBS::fromHandle(handle), nullptr);
    EXPECT_EQ(OSTypeFromStringMBS("Pref"), 0x50726566);
}

namespace {

// Builds the dock menu on request and keeps it in `menu`, so the returned handle still resolves.
// Every command is recorded, the test window is closed if one is open, and the live count is
// noted. The handler answers true only for "Slp0".
class Listener : public CarbonApplicationEventsMBS {
public:
    std::intptr_t Event_ApplicationGetDockTileMenu() override {
        menu = std::make_unique<MenuMBS>();
        menu->NewMenu(1000, "Dockmenu");
        menu->AppendItem("Sleep Now");
        menu->setCommandID(1, OSTypeFromStringMBS("Slp0"));
        return menu->Handle();
    }
    bool Event_ProcessCommand(std::int32_t, std::int32_t command, std::int32_t, std::int32_t) override {
        commands.push_back(command);
        // Closing a window here: it goes when the command's event ends.
        if (Application::current().findWindow(TestWindow::kClassFullName)) windowInstance<TestWindow>()->Close();
        aliveDuringCommand = TestWindow::alive;
        return command == OSTypeFromStringMBS("Slp0");
    }
    std::unique_ptr<MenuMBS> menu;
    std::vector<std::int32_t> commands;
    int aliveDuringCommand = -1;
};

// Counts each `Event_WakeUp` it receives.
class Wake : public WakeNotifierMBS {
public:
    void Event_WakeUp() override { ++wakes; }
    int wakes = 0;
};

}  // namespace

// Before `Listen`, no dock menu is returned. After it, the listener's menu comes back through its
// handle. The window closed during the command is still alive inside it and gone after it. "Nope"
// is delivered too but answered false, hence two commands. Destroying the listener clears the
// fake's listener.
TEST_F(FrameworkTest, TheIconMenuReachesAListenerOnlyWhileItListens) {
    testWindow();
    {
        Listener listener;
        EXPECT_EQ(fake.appEvents.requestDockMenu(), nullptr);
        listener.Listen();
        const MenuMBS* menu = fake.appEvents.requestDockMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->items()[0].text, "Sleep Now");
        EXPECT_TRUE(fake.appEvents.chooseCommand("Slp0"));
        EXPECT_EQ(listener.aliveDuringCommand, 1);
        EXPECT_EQ(TestWindow::alive, 0) << "each command is an event of its own";
        EXPECT_FALSE(fake.appEvents.chooseCommand("Nope"));
        EXPECT_EQ(listener.commands.size(), 2u);
    }
    EXPECT_EQ(fake.appEvents.listener(), nullptr) << "a listener that goes stops listening";
}

// Wakes reach the notifier only after `setCallEvents(true)`. `Valid` reflects the fake's validity,
// and destroying the notifier removes its handler.
TEST_F(FrameworkTest, WakeUpIsRaisedOnlyWhileCallEventsIsOn) {
    {
        Wake wake;
        EXPECT_TRUE(wake.Valid());
        fake.wake.fireWake();
        EXPECT_EQ(wake.wakes, 0);
        wake.setCallEvents(true);
        fake.wake.fireWake();
        EXPECT_EQ(wake.wakes, 1);
        fake.wake.setValid(false);
        EXPECT_FALSE(wake.Valid());
    }
    EXPECT_FALSE(fake.wake.hasHandler());
}

// `fresh` gets a wake at each of the four `fireWake` calls. Neither destroying `old` nor creating
// and destroying `deaf` skips one, giving 4.
TEST_F(FrameworkTest, EveryLiveNotifierGetsEachWakeWhicheverOthersComeAndGo) {
    auto old = std::make_unique<Wake>();
    old->setCallEvents(true);
    Wake fresh;  // made while the old one lives, as a replacement is
    fresh.setCallEvents(true);
    fake.wake.fireWake();
    EXPECT_EQ(old->wakes, 1);
    EXPECT_EQ(fresh.wakes, 1);

    old.reset();
    fake.wake.fireWake();
    EXPECT_EQ(fresh.wakes, 2) << "dropping one notifier stopped another's wakes";
    {
        Wake deaf;  // events off: no call, and the others go on
        fake.wake.fireWake();
        EXPECT_EQ(deaf.wakes, 0);
    }
    fake.wake.fireWake();
    EXPECT_EQ(fresh.wakes, 4);
}

// `run` and `start` each raise NewDocument exactly once.
TEST_F(FrameworkTest, RunRaisesNewDocumentAsTheLoopsFirstEvent) {
    app.run();
    EXPECT_THAT(take(), ElementsAre("App:NewDocument"));
    app.start();
    EXPECT_THAT(take(), ElementsAre("App:NewDocument"));
}
