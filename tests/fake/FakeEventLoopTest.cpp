/*
 * Drives the fake event loop and the fakes built on it by hand, with virtual time measured in
 * milliseconds. `schedule` queues a call that falls due after a delay from `nowMs()`. `advance`
 * moves time forward and fires the due calls. `whileModal` queues scripts that later `runNested`
 * calls take one at a time, and `quit` ends nested loops and stops further firing. `FakeShell`
 * runs a line's script inside a nested loop that holds calls falling due until a later `advance`.
 * `FakeClock`, `FakePictures` and `FakePlatform` are checked for how they read that virtual time
 * or their own recorded state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/fake/FakePlatform.h"
#include "platform/framework/Application.h"

using ::testing::ElementsAre;

// Calls are due at 300, 100 and 100. `advance(250)` fires only the two due at 100, "a" before "b"
// because it was scheduled first, and leaves the clock at 250 rather than at the last firing time.
// `advance(50)` then reaches 300 and empties the queue.
TEST(FakeEventLoop, DueCallsFireInDueOrderTiesInScheduleOrder) {
    FakeEventLoop loop;
    std::vector<std::string> fired;
    loop.schedule(300, [&] { fired.push_back("c@" + std::to_string(loop.nowMs())); });
    loop.schedule(100, [&] { fired.push_back("a@" + std::to_string(loop.nowMs())); });
    loop.schedule(100, [&] { fired.push_back("b@" + std::to_string(loop.nowMs())); });
    loop.advance(250);
    EXPECT_THAT(fired, ElementsAre("a@100", "b@100"));
    EXPECT_EQ(loop.nowMs(), 250);
    loop.advance(50);
    EXPECT_THAT(fired, ElementsAre("a@100", "b@100", "c@300"));
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// Each firing reschedules the same call 500 ms after its own firing time. `advance(1600)`
// therefore fires at 500, 1000 and 1500 within a single call and leaves the call due at 2000
// pending.
TEST(FakeEventLoop, ACallScheduledByAnotherFiresAtItsOwnDueTime) {
    FakeEventLoop loop;
    std::vector<std::int64_t> times;
    std::function<void()> again = [&] {
        times.push_back(loop.nowMs());
        loop.schedule(500, again);
    };
    loop.schedule(500, again);
    loop.advance(1'600);
    EXPECT_THAT(times, ElementsAre(500, 1000, 1500));
    EXPECT_EQ(loop.pendingCount(), 1u);
}

// `schedule` returns a nonzero id. Cancelling the same id twice, or cancelling an id that was
// never issued, raises nothing and changes nothing.
TEST(FakeEventLoop, CancelledCallsNeverFireAndUnknownIdsAreIgnored) {
    FakeEventLoop loop;
    int fired = 0;
    const auto id = loop.schedule(10, [&] { ++fired; });
    EXPECT_NE(id, 0u);
    loop.cancel(id);
    loop.cancel(id);
    loop.cancel(12345);
    loop.advance(100);
    EXPECT_EQ(fired, 0);
}

// After `quit`, `advance` still moves `nowMs` to 100, but the call due at 10 never fires.
TEST(FakeEventLoop, AfterQuitTimeMovesButNothingFires) {
    FakeEventLoop loop;
    int fired = 0;
    loop.schedule(10, [&] { ++fired; });
    loop.quit();
    loop.advance(100);
    EXPECT_TRUE(loop.quitCalled());
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(loop.nowMs(), 100);
}

// `run` fires only what is due at the current time, 0. The call with delay 1 stays queued.
TEST(FakeEventLoop, RunHandlesTheCallsDueNow) {
    FakeEventLoop loop;
    int fired = 0;
    loop.schedule(0, [&] { ++fired; });
    loop.schedule(1, [&] { ++fired; });
    loop.run();
    EXPECT_EQ(fired, 1);
}

// `runNested` takes `whileModal` scripts first in, first out, one per nested loop. The outer loop
// at depth 1 takes the first script, and that script's own `runNested` at depth 2 takes the
// second. The inner script's `advance(150)` fires the timer at 100 while still at depth 2. Its
// `quit` then ends both loops, so control returns to "outer again" at 150 and depth 1, and finally
// to depth 0.
TEST(FakeEventLoop, NestedLoopsRunTheirScriptsInOrderInsideTheEventAndAQuitEndsThemAll) {
    FakeEventLoop loop;
    std::vector<std::string> seen;
    auto note = [&](const std::string& what) {
        seen.push_back(what + " at " + std::to_string(loop.nowMs()) + " depth " + std::to_string(loop.nestedDepth()));
    };
    loop.schedule(100, [&] { note("timer"); });
    loop.whileModal([&] {
        note("outer");
        loop.runNested([] { return false; }, "the inner box");
        note("outer again");
    });
    loop.whileModal([&] {
        note("inner");
        loop.advance(150);
        loop.quit();
    });
    loop.runNested([] { return false; }, "the outer window");
    EXPECT_THAT(seen, ElementsAre("outer at 0 depth 1", "inner at 0 depth 2", "timer at 100 depth 2",
                                  "outer again at 150 depth 1"));
    EXPECT_EQ(loop.nestedDepth(), 0);
}

// A nested loop whose done-predicate is false throws `logic_error` in two cases: when no script is
// queued, and when the script it takes leaves the predicate false. A script that makes the
// predicate true passes.
TEST(FakeEventLoop, ANestedLoopWithNoScriptOrLeftUpByItsScriptIsATestError) {
    FakeEventLoop loop;
    bool up = true;
    EXPECT_THROW(loop.runNested([&] { return !up; }, "a box"), std::logic_error);
    loop.whileModal([] {});
    EXPECT_THROW(loop.runNested([&] { return !up; }, "a box"), std::logic_error);
    loop.whileModal([&] { up = false; });
    loop.runNested([&] { return !up; }, "a box");
    up = false;
    loop.runNested([&] { return !up; }, "a box already gone");  // needs no script
}

// The clock starts at the given seconds and adds virtual milliseconds: 1000 + 2500/1000 = 1002.5.
// `jump(7200)` shifts only the clock, giving 8202.5, while the loop stays at 2500.
TEST(FakeClock, FollowsVirtualTimeAndJumpsAlone) {
    FakeEventLoop loop;
    FakeClock clock(loop, 1000.0);
    EXPECT_DOUBLE_EQ(clock.TotalSeconds(), 1000.0);
    loop.advance(2'500);
    EXPECT_DOUBLE_EQ(clock.TotalSeconds(), 1002.5);
    clock.jump(7'200);
    EXPECT_DOUBLE_EQ(clock.TotalSeconds(), 8202.5);
    EXPECT_EQ(loop.nowMs(), 2'500) << "a sleep moves wall time only";
}

// `commands()` records every line in order with its background flag. `endBackground(0)` ends the
// first background run as if its program stopped by itself, so `closedByProgram` stays false.
// Resetting the handle from `startBackground` ends that run too.
TEST(FakeShell, RecordsLinesInOrderAndBackgroundRunsAreControllable) {
    FakeEventLoop loop;
    FakeShell shell(loop);
    shell.runToEnd("a");
    auto run = shell.startBackground("b");
    auto other = shell.startBackground("c");
    EXPECT_EQ(shell.commands().size(), 3u);
    EXPECT_FALSE(shell.commands()[0].background);
    EXPECT_TRUE(shell.commands()[1].background);
    EXPECT_EQ(shell.runningBackgroundCount(), 2u);
    shell.endBackground(0);
    EXPECT_FALSE(run->IsRunning());
    EXPECT_FALSE(shell.backgroundRun(0).closedByProgram);
    other.reset();
    EXPECT_EQ(shell.runningBackgroundCount(), 0u) << "a released run ends";
}

// `whileRunning` ties a script to a line. The next `runToEnd` of that line records it, opens a
// nested loop at depth 1 and runs the script there. Calls falling due during the script's
// `advance(500)` are held rather than fired. After the command the loop is no longer held and time
// is 500. The held call at 100 still waits for the next `advance(0)`, and the call at 900 needs
// `advance(400)` to reach it.
TEST(FakeShell, ALineWithAScriptRunsInANestedLoopThatHoldsTheScheduledCalls) {
    FakeEventLoop loop;
    FakeShell shell(loop);
    std::vector<std::string> fired;
    loop.schedule(100, [&] { fired.push_back("due during the command"); });
    loop.schedule(900, [&] { fired.push_back("due after it"); });
    bool sawInside = false;
    shell.whileRunning("lock", [&] {
        EXPECT_EQ(shell.runToEndLines(), std::vector<std::string>{"lock"}) << "recorded when it starts";
        EXPECT_EQ(loop.nestedDepth(), 1);
        loop.advance(500);
        EXPECT_TRUE(fired.empty()) << "a call fired while the command ran";
        sawInside = true;
    });
    shell.runToEnd("lock");
    EXPECT_TRUE(sawInside);
    EXPECT_FALSE(loop.held());
    EXPECT_EQ(loop.nowMs(), 500);
    shell.runToEnd("lock");  // the script served one run: this one ends at once
    EXPECT_TRUE(fired.empty());
    loop.advance(0);
    EXPECT_EQ(fired, std::vector<std::string>{"due during the command"});
    loop.advance(400);
    EXPECT_EQ(fired.size(), 2u);

    // After a quit a command's script no longer runs.
    bool ran = false;
    // The script is registered before the quit, so `runToEnd` still records the line but skips the
    // script.
    shell.whileRunning("lock", [&] { ran = true; });
    loop.quit();
    shell.runToEnd("lock");
    EXPECT_FALSE(ran);
}

// `openCount` counts every `openPicture` call, while `loadCount` counts only those that returned a
// picture: three opens, one load. Both an empty file and a missing file give null. The width and
// height passed to `pngBytes` read back from the opened picture.
TEST(FakePictures, ReadsNonEmptyFilesAndCountsTheReads) {
    FakeFiles files;
    FakePictures pictures(files.root() + "/Resources");
    ASSERT_EQ(pictures.resourcesFolder(), files.root() + "/Resources");
    pictures.writeFile("logo.png", FakePictures::pngBytes(148, 144));
    pictures.writeFile("empty.png", "");
    auto logo = pictures.openPicture(files.root() + "/Resources/logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->Width(), 148);
    EXPECT_EQ(logo->Height(), 144);
    EXPECT_EQ(pictures.openPicture(files.root() + "/Resources/empty.png"), nullptr);
    EXPECT_EQ(pictures.openPicture(files.root() + "/Resources/missing.png"), nullptr);
    EXPECT_EQ(pictures.loadCount(), 1);
    EXPECT_EQ(pictures.openCount(), 3);
    pictures.setResourcesFolder(std::nullopt);
    EXPECT_FALSE(pictures.resourcesFolder().has_value());
}

// Each listed selector answers true with its expected value, and an unknown selector answers
// false. `platform.files` is the same object as `fake.files`, not a copy.
TEST(FakePlatform, DefaultsAnswerAsTheSupportedSystem) {
    FakePlatform fake;
    std::int32_t answer = 0;
    const std::pair<const char*, std::int32_t> expected[] = {{"sysv", 0x1068}, {"sys1", 10}, {"sys2", 6}, {"sys3", 8}};
    for (const auto& [selector, value] : expected) {
        EXPECT_TRUE(fake.platform.version.Gestalt(selector, answer)) << selector;
        EXPECT_EQ(answer, value) << selector;
    }
    EXPECT_FALSE(fake.platform.version.Gestalt("xxxx", answer));
    EXPECT_TRUE(fake.platform.wake.valid());
    EXPECT_EQ(&fake.platform.files, &fake.files);
}

namespace {

// An application with no overrides, used only so `FakePlatform` has something to attach to.
class CountingApp : public Application {};

// Counts its live instances in the static `alive`, so a test can see exactly when the framework
// destroys a closed window.
class Closing : public Window {
public:
    static constexpr const char* kClassFullName = "Closing.Closing";
    static inline int alive = 0;
    Closing() { ++alive; }
    ~Closing() override { --alive; }
    std::string classFullName() const override { return kClassFullName; }
};

}  // namespace

// Both calls fall due at 10. The test goes through `fake.advance` with an attached application, so
// the framework's work between events runs between the two calls; each count is read inside its
// own call.
TEST(FakeEventLoop, EachCallIsAnEventOfItsOwn) {
    FakePlatform fake;
    CountingApp app;
    fake.attach(app);
    Window* window = app.openWindow(std::make_unique<Closing>());
    int aliveAfterClose = -1;
    int aliveInSecond = -1;
    // The window closed by the first call lives to that call's end and is gone before the second.
    fake.loop.schedule(10, [&] {
        window->Close();
        aliveAfterClose = Closing::alive;
    });
    fake.loop.schedule(10, [&] { aliveInSecond = Closing::alive; });
    fake.advance(10);
    EXPECT_EQ(aliveAfterClose, 1);
    EXPECT_EQ(aliveInSecond, 0);
}
