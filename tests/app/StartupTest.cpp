/*
 * Tests start-up of the sleep-control program against a fake platform: what the first start and a
 * start over stored settings leave in the settings folder and the shared `App` fields, what
 * `Startup` sets up before the NewDocument event, and how `Main` runs the loop and releases the
 * program. `StartupOrderTest` holds a `Program` that each test starts itself. The `StartupTest`
 * cases use the started fixture for the main window, the first timer pass and the counters after a
 * restart. The last cases check the wake notifier and the cached system version that are taken at
 * start-up.
 */
#include <gtest/gtest.h>

#include "app/ClassSleep.h"
#include "app/MenuBar1.h"
#include "tests/support/ProgramFixture.h"

namespace {

using StartupTest = ProgramTest;

// Unlike `ProgramTest`, this fixture leaves the program unstarted, so each test picks when and how
// start-up runs.
class StartupOrderTest : public ::testing::Test {
protected:
    Program program;
};

}  // namespace

// No settings folder exists beforehand, so every field must come from the defaults.
TEST_F(StartupOrderTest, FirstStartCreatesTheFolderAndAnEmptyFileAndTakesTheSixDefaults) {
    ASSERT_FALSE(program.fake.files.exists(program.settingsFolder()));
    program.start();
    App& app = program.app();

    EXPECT_TRUE(program.fake.files.isFolder(program.settingsFolder()));
    EXPECT_EQ(program.fake.files.readAll(program.settingsFile()), std::optional<std::string>(""));
    // The folder and the empty file must appear without any replacing write being counted.
    EXPECT_EQ(program.fake.files.replaceCount(), 0) << "nothing is written at start-up";
    EXPECT_EQ(app.sleepspot, 2);
    EXPECT_EQ(app.neverSleepSpot, 3);
    EXPECT_FALSE(app.timerActive);
    EXPECT_EQ(app.suspendedApps, "");
    EXPECT_FALSE(app.screenDimActive);
    EXPECT_FALSE(app.screenLockActive);
}

TEST_F(StartupOrderTest, StoredValuesLoadAndNothingIsWritten) {
    program.storeSettings({{"SleepSpot", "-1"},
                           {"NeverSleepSpot", "4"},
                           {"TimerActive", "true"},
                           {"suspendedApps", "Keynote<|>Mail<|>"},
                           {"screenDimActive", "true"},
                           {"screenLockActive", "true"}});
    // Taken after `storeSettings`, so the last check counts only writes made by `start` itself.
    const int writesBefore = program.fake.files.replaceCount();
    program.start();
    App& app = program.app();

    EXPECT_EQ(app.sleepspot, -1);
    EXPECT_EQ(app.neverSleepSpot, 4);
    EXPECT_TRUE(app.timerActive);
    EXPECT_EQ(app.suspendedApps, "Keynote<|>Mail<|>");
    EXPECT_TRUE(app.screenDimActive);
    EXPECT_TRUE(app.screenLockActive);
    EXPECT_EQ(program.fake.files.replaceCount(), writesBefore);
}

TEST_F(StartupOrderTest, TheApplicationIsRegisteredWithItsMenuBarBeforeNewDocument) {
    // `Startup` is called without running the loop, so NewDocument never fires: no preferences
    // window, no notifier and no settings file yet.
    Startup(program.fake.platform, program.fake.loop, nullptr);
    // Released by hand: the program was started without its NewDocument event.
    struct Release {
        // The destructor runs at scope exit even when an expectation fails, so the instance never
        // outlives the test.
        ~Release() { EndAppInstance(); }
    } release;

    App& app = *App::instance();
    EXPECT_EQ(&Application::current(), &app);
    EXPECT_EQ(app.menuBar(), MenuBar1::instance());
    EXPECT_EQ(app.pref, nullptr);
    EXPECT_EQ(app.SleepNotifier, nullptr);
    EXPECT_TRUE(app.openWindows().empty());
    EXPECT_FALSE(program.fake.files.exists(program.settingsFile()));
}

TEST_F(StartupOrderTest, MainRunsStartUpAndTheLoopThenReleasesTheProgram) {
    // The fake loop hands back once the due events are handled, as a loop
    // whose application has quit.
    EXPECT_EQ(Main(program.fake.platform, program.fake.loop, nullptr), 0);
    // The settings file is created only by NewDocument, so its presence shows the event ran inside
    // `Main`'s loop.
    EXPECT_TRUE(program.fake.files.exists(program.settingsFile())) << "NewDocument ran inside the loop";
    EXPECT_FALSE(Application::hasCurrent());
}

// The label still reads 0 minutes until the armed timer's first pass, which the test reaches by
// advancing 500 ms.
TEST_F(StartupTest, TheMainWindowIsShownAndActiveAndTheFirstPassIsHalfASecondAway) {
    ASSERT_NE(program.openWindow<WindowPreferences>(), nullptr);
    EXPECT_TRUE(mainWindow().Visible());
    EXPECT_TRUE(mainWindow().isActive());
    EXPECT_EQ(app().PrefWindowActive, 1);
    EXPECT_TRUE(mainWindow().TimerMain()->armed());
    EXPECT_EQ(mainWindow().LabelSleepTime()->Text(), "CPU Sleep in 0 minutes");
    program.advance(500);
    EXPECT_NE(mainWindow().LabelSleepTime()->Text(), "CPU Sleep in 0 minutes") << "the first pass ran";
}

// A suspension chosen before `stop` must not be stored: after restarting, all four counters read 0
// and the enabled radio button is on.
TEST_F(StartupTest, NoSuspensionSurvivesARestartAndTheSharedCountersStartAtZero) {
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    program.stop();
    program.start();
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(app().disableSleepTime, 0);
    EXPECT_EQ(app().sleepInactive, 0);
    EXPECT_EQ(app().AppCalledSleep, 0);
    EXPECT_TRUE(program.enabledOn());
    EXPECT_FALSE(program.disabledOn());
}

// The notifier is created whether or not the fake reports it valid; only `CallEvents` follows
// validity. `stop` ends each pass so the next starts fresh.
TEST_F(StartupOrderTest, TheWakeNotifierIsKeptAndHasItsEventsOnExactlyWhenValid) {
    for (bool valid : {true, false}) {
        SCOPED_TRACE(valid ? "valid" : "not valid");
        program.fake.wake.setValid(valid);
        program.start();
        ASSERT_NE(program.app().SleepNotifier, nullptr);
        EXPECT_EQ(program.app().SleepNotifier->CallEvents(), valid);
        program.stop();
    }
}

// Answers of 4 for sys2 and 11 for sys3 must give 10411, so both queried parts have to reach the
// cached value.
TEST_F(StartupOrderTest, TheCachedSystemVersionIsTheVersionQueriedAtStartUp) {
    program.fake.version.setAnswer("sys2", 4);
    program.fake.version.setAnswer("sys3", 11);
    program.start();
    EXPECT_EQ(program.app().cachedSystemVersion, 10411);
}
