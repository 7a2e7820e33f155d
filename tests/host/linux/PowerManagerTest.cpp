#include <sys/stat.h>

#include <QProcess>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>

#include "platform/host/linux/LinuxPowerManager.h"
#include "platform/host/linux/XConnection.h"
#include "tests/host/linux/GnomeSettingsForTests.h"
#include "tests/host/linux/LogindTestBus.h"

namespace {
// logind's IdleActionUSec is in microseconds, so 7 * kMinute is 420,000,000 µs and should read
// back as 7 minutes.
constexpr qulonglong kMinute = 60'000'000;  // microseconds
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

class PowerManagerTest : public LogindTest {
protected:
    void SetUp() override
    {
        LogindTest::SetUp();
        // Puts GNOME's sleep settings back, so a value set by an earlier test cannot change what
        // this one reads.
        resetGnomeSleep();
    }
    void setIdleAction(const QString& action, qulonglong usec)
    {
        // Both properties change in one update, so the manager never sees a new action paired with
        // the old timeout.
        logind().updateProperties(kManager, {{"IdleAction", action}, {"IdleActionUSec", usec}});
    }
    std::unique_ptr<DBusMock> gnomePowerPlugin()
    {
        // While this mock lives, the plugin's bus name has an owner on the session bus, and
        // GNOME's settings take precedence over logind's.
        return testBus().sessionMock("org.gnome.SettingsDaemon.Power", "/org/gnome/SettingsDaemon/Power",
                                     "org.gnome.SettingsDaemon.Power");
    }

    XConnection noDisplay;  // DISPLAY is unset in these tests
};

// usec is the IdleActionUSec written to logind; minutes is what MinutesToSleep must then return.
struct IdleActionCase {
    const char* name;
    const char* action;
    qulonglong usec;
    int minutes;
};
// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const IdleActionCase& c, std::ostream* out) { *out << c.name; }

class LogindIdleActionTest : public PowerManagerTest, public testing::WithParamInterface<IdleActionCase> {};

// Starts from suspend after 7 minutes. No case expects 7, so the wait for a change always ends.
// The fresh manager then checks that a value read at start matches the value kept current.
TEST_P(LogindIdleActionTest, ReadAtStartAndKeptCurrent)
{
    const IdleActionCase& c = GetParam();
    setIdleAction("suspend", 7 * kMinute);
    LinuxPowerManager power(testBuses(), noDisplay);
    EXPECT_EQ(power.MinutesToSleep(), 7);

    setIdleAction(c.action, c.usec);

    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() != 7; }));
    EXPECT_EQ(power.MinutesToSleep(), c.minutes);
    EXPECT_EQ(LinuxPowerManager(testBuses(), noDisplay).MinutesToSleep(), c.minutes);
}

// Timeouts round up to whole minutes: 90,000,000 µs is 1.5 minutes and gives 2, and 1 µs gives 1.
// A zero timeout gives 0, and actions that are not a sleep (lock, poweroff, ignore) give 0
// whatever their timeout.
INSTANTIATE_TEST_SUITE_P(
    Actions, LogindIdleActionTest,
    testing::Values(IdleActionCase{"Suspend", "suspend", 30 * kMinute, 30},
                    IdleActionCase{"HibernateRoundedUp", "hibernate", 90'000'000, 2},
                    IdleActionCase{"HybridSleep", "hybrid-sleep", 10 * kMinute, 10},
                    IdleActionCase{"SuspendThenHibernateUnderAMinute", "suspend-then-hibernate", 1, 1},
                    IdleActionCase{"SuspendWithoutTimeout", "suspend", 0, 0},
                    IdleActionCase{"Lock", "lock", 10 * kMinute, 0},
                    IdleActionCase{"PowerOff", "poweroff", 10 * kMinute, 0},
                    IdleActionCase{"Ignore", "ignore", 10 * kMinute, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerManagerTest, WithoutLogindReadsZeroAndSaysSoOnce)
{
    // Without logind the manager must still start. It reads 0 and reports the failure on stderr,
    // which is captured here.
    testBus().stopLogind();
    testing::internal::CaptureStderr();

    LinuxPowerManager power(testBuses(), noDisplay);
    const int minutes = power.MinutesToSleep();
    // Two activity updates after construction prove the complaint is not repeated on later calls.
    power.UpdateSystemActivity(1);
    power.UpdateSystemActivity(1);

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(minutes, 0);
    EXPECT_EQ(mentions(said, "cannot read logind's idle action"), 1) << said;
}

TEST_F(PowerManagerTest, GnomeSettingWinsWhileGnomesPowerPluginRuns)
{
    setIdleAction("suspend", 5 * kMinute);
    auto plugin = gnomePowerPlugin();

    LinuxPowerManager power(testBuses(), noDisplay);

    // logind's 5 minutes loses because the plugin is running.
    EXPECT_EQ(power.MinutesToSleep(), 20);  // GNOME's default: suspend after 1200 s
}

struct GnomeCase {
    const char* name;
    const char* type;
    int seconds;
    int minutes;
};
void PrintTo(const GnomeCase& c, std::ostream* out) { *out << c.name; }

class GnomeSettingTest : public PowerManagerTest, public testing::WithParamInterface<GnomeCase> {};

// The same start as above, then one GNOME setting changes while the manager is live.
TEST_P(GnomeSettingTest, FollowsTheSetting)
{
    const GnomeCase& c = GetParam();
    setIdleAction("suspend", 5 * kMinute);
    auto plugin = gnomePowerPlugin();
    LinuxPowerManager power(testBuses(), noDisplay);
    ASSERT_EQ(power.MinutesToSleep(), 20);

    setGnomeSleep(c.type, c.seconds);

    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() != 20; }));
    EXPECT_EQ(power.MinutesToSleep(), c.minutes);
}

// 61 s rounds up to 2 minutes. A type of "nothing" or "logout", or 0 seconds, is not a sleep, so
// logind's 5 minutes count again.
INSTANTIATE_TEST_SUITE_P(
    Settings, GnomeSettingTest,
    testing::Values(GnomeCase{"SuspendAfter10Minutes", "suspend", 600, 10},
                    GnomeCase{"HibernateRoundedUp", "hibernate", 61, 2},
                    GnomeCase{"NothingLeavesLoginds", "nothing", 600, 5},
                    GnomeCase{"NeverLeavesLoginds", "suspend", 0, 5},
                    GnomeCase{"LogoutLeavesLoginds", "logout", 600, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// The desktop power managers' stand-ins on the session bus, and their files.
const char* const kGnome = "org.gnome.SettingsDaemon.Power";
// These names are checked for owners on the session bus, and the files below are paths under
// XDG_CONFIG_HOME.
const char* const kKde = "org.kde.Solid.PowerManagement";
const char* const kXfce = "org.xfce.PowerManager";
const char* const kPlasma6 = "powerdevilrc";
const char* const kPlasma5 = "powermanagementprofilesrc";
const char* const kXfconf = "xfce4/xfconf/xfce-perchannel-xml/xfce4-power-manager.xml";

// On mains, AutoSuspendAction 1 with 1200 s gives 20 minutes. On battery, action 2 with 300 s
// gives 5, which the cases name hibernate.
constexpr const char* kPlasma6Profiles =
    "[AC][SuspendAndShutdown]\nAutoSuspendAction=1\nAutoSuspendIdleTimeoutSec=1200\n"
    "[Battery][SuspendAndShutdown]\nAutoSuspendAction=2\nAutoSuspendIdleTimeoutSec=300\n";
constexpr const char* kPlasma5Profiles =
    "[AC]\nicon=battery-charging\n\n[AC][SuspendSession]\nidleTime=1500000\nsuspendType=1\n\n"
    "[Battery][SuspendSession]\nidleTime=90000\nsuspendType=4\n";

// Wraps the given property lines in the xfce4-power-manager channel, so each case writes only the
// properties it tests.
std::string xfconfChannel(const std::string& properties)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<channel name=\"xfce4-power-manager\" version=\"1.0\">\n"
           "  <property name=\"xfce4-power-manager\" type=\"empty\">\n" +
           properties + "  </property>\n</channel>\n";
}
// Xfce's inactivity values are minutes: 30 on mains and 12 on battery, as the cases expect.
const std::string kXfceTimeouts = xfconfChannel(
    "    <property name=\"inactivity-on-ac\" type=\"uint\" value=\"30\"/>\n"
    "    <property name=\"inactivity-sleep-mode-on-ac\" type=\"uint\" value=\"1\"/>\n"
    "    <property name=\"inactivity-on-battery\" type=\"uint\" value=\"12\"/>\n");

// The machine's power source from python3-dbusmock's UPower, the desktop's
// settings in a scratch XDG_CONFIG_HOME, and logind suspending after 7 minutes,
// which counts wherever the desktop never sleeps.
class DesktopSettingTest : public PowerManagerTest {
protected:
    void SetUp() override
    {
        PowerManagerTest::SetUp();
        // config_.file("") is the scratch folder itself, so every settings file the manager looks
        // up lands inside it.
        setenv("XDG_CONFIG_HOME", config_.file("").c_str(), 1);
        setIdleAction("suspend", 7 * kMinute);
        setGnomeSleep("suspend", 600);
        // Together with the line above, this gives the 10 minutes on mains and 3 on battery that
        // the GNOME cases expect (600 s and 180 s).
        setGnomeSleep("hibernate", 180, true);
        // A UPower mock from python3-dbusmock's upower template; setOnBattery flips its OnBattery
        // property.
        upower_ = std::make_unique<DBusMock>(testBus().systemBus(), "org.freedesktop.UPower",
                                             "/org/freedesktop/UPower",
                                             std::vector<std::string>{"--template", "upower"});
    }
    void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

    void setOnBattery(bool onBattery)
    {
        upower_->updateProperties("org.freedesktop.UPower", {{"OnBattery", onBattery}});
    }
    std::unique_ptr<DBusMock> runDesktop(const char* service)
    {
        // The returned mock owns the name until it is destroyed, and resetting it makes that power
        // manager go away.
        return testBus().sessionMock(service, "/stand/in", "org.slumbrix.StandIn");
    }
    std::string path(const std::string& file) const { return config_.file(file); }
    // Writes a whole new file beside the old one and renames it over, as
    // editors and KConfig do.
    void replace(const std::string& file, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path(file)).parent_path());
        // Writing to a ".new" file and renaming it over puts a new file in place. A watch on the
        // old file alone would miss this; the in-place rewrite below covers the other path.
        std::ofstream(path(file) + ".new", std::ios::binary) << content;
        std::filesystem::rename(path(file) + ".new", path(file));
    }
    void rewriteInPlace(const std::string& file, const std::string& content)
    {
        // Truncates and rewrites the same file, so a watcher sees a change of contents, not a new
        // file.
        std::ofstream(path(file), std::ios::binary | std::ios::trunc) << content;
    }

    Scratch config_;
    std::unique_ptr<DBusMock> upower_;
};

struct DesktopCase {
    const char* name;
    const char* service;  // the desktop power manager that runs; nullptr for none
    const char* file;     // its settings file; nullptr for none
    std::string content;
    bool onBattery;
    int minutes;
};
void PrintTo(const DesktopCase& c, std::ostream* out) { *out << c.name; }

class DesktopSleepTest : public DesktopSettingTest, public testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopSleepTest, ReadsTheSettingInForceForThePowerSource)
{
    const DesktopCase& c = GetParam();
    if (c.file)
        replace(c.file, c.content);
    setOnBattery(c.onBattery);
    // A case with no service runs no desktop power manager, so its files must be ignored.
    auto desktop = c.service ? runDesktop(c.service) : nullptr;

    LinuxPowerManager power(testBuses(), noDisplay);

    EXPECT_EQ(power.MinutesToSleep(), c.minutes);
}

// Bytes that are not valid text, an unclosed section, a bad number and broken XML. Plasma must
// read this as its default (15) and Xfce as unset (7).
const std::string kGarbage = "\x7f\xfe\xff[AC][SuspendAndShutdown\n=\x01\x02AutoSuspendAction=zero\n<channel\xc3(";

// With no file, Plasma's defaults are 15 minutes on mains and 10 on battery. Actions 0 and 8 and
// Xfce's 0 mean no sleep, so logind's 7 counts. So do Xfce's old "int" 14 and a value typed as
// string. A Plasma 5 file marked as migrated is ignored in favour of Plasma 6 defaults.
INSTANTIATE_TEST_SUITE_P(
    Desktops, DesktopSleepTest,
    testing::Values(
        DesktopCase{"GnomeOnMains", kGnome, nullptr, "", false, 10},
        DesktopCase{"GnomeOnBattery", kGnome, nullptr, "", true, 3},
        DesktopCase{"Plasma6OnMains", kKde, kPlasma6, kPlasma6Profiles, false, 20},
        DesktopCase{"Plasma6HibernateOnBattery", kKde, kPlasma6, kPlasma6Profiles, true, 5},
        DesktopCase{"Plasma6DefaultOnMains", kKde, nullptr, "", false, 15},
        DesktopCase{"Plasma6DefaultOnBattery", kKde, nullptr, "", true, 10},
        DesktopCase{"Plasma6NothingLeavesLoginds", kKde, kPlasma6, "[AC][SuspendAndShutdown]\nAutoSuspendAction=0\n",
                    false, 7},
        DesktopCase{"Plasma6ShutDownIsNoSleep", kKde, kPlasma6, "[AC][SuspendAndShutdown]\nAutoSuspendAction=8\n",
                    false, 7},
        DesktopCase{"Plasma6GarbageReadsAsDefault", kKde, kPlasma6, kGarbage, false, 15},
        DesktopCase{"Plasma5OnMains", kKde, kPlasma5, kPlasma5Profiles, false, 25},
        DesktopCase{"Plasma5HybridOnBatteryRoundedUp", kKde, kPlasma5, kPlasma5Profiles, true, 2},
        DesktopCase{"Plasma5WithoutSuspendNeverSleeps", kKde, kPlasma5, "[AC][DPMSControl]\nidleTime=600\n", false, 7},
        DesktopCase{"Plasma5FileMigratedToPlasma6", kKde, kPlasma5,
                    "[Migration]\nMigratedProfilesToPlasma6=powerdevilrc\n" + std::string(kPlasma5Profiles), false,
                    15},
        DesktopCase{"XfceOnMains", kXfce, kXfconf, kXfceTimeouts, false, 30},
        DesktopCase{"XfceOnBattery", kXfce, kXfconf, kXfceTimeouts, true, 12},
        DesktopCase{"XfceDefaultNeverLeavesLoginds", kXfce, nullptr, "", false, 7},
        DesktopCase{"XfceZeroIsNever", kXfce, kXfconf,
                    xfconfChannel("<property name=\"inactivity-on-ac\" type=\"uint\" value=\"0\"/>"), false, 7},
        DesktopCase{"XfceOldNeverIs14", kXfce, kXfconf,
                    xfconfChannel("<property name=\"inactivity-on-ac\" type=\"int\" value=\"14\"/>"), false, 7},
        DesktopCase{"XfceTextIsNotANumber", kXfce, kXfconf,
                    xfconfChannel("<property name=\"inactivity-on-ac\" type=\"string\" value=\"30\"/>"), false, 7},
        DesktopCase{"XfceGarbageIsNotSet", kXfce, kXfconf, kGarbage, false, 7},
        DesktopCase{"FilesWithoutTheirPowerManagerLeaveLoginds", nullptr, kPlasma6, kPlasma6Profiles, false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopSettingTest, AFifoOrAHugeFileIsNeverRead)
{
    // Opening a FIFO for reading would block until a writer came. The manager must skip it and use
    // the default, just as if the file did not exist.
    ASSERT_EQ(mkfifo(path(kPlasma6).c_str(), 0600), 0);
    std::filesystem::create_directories(std::filesystem::path(path(kXfconf)).parent_path());
    ASSERT_EQ(mkfifo(path(kXfconf).c_str(), 0600), 0);
    auto kde = runDesktop(kKde);
    {
        LinuxPowerManager power(testBuses(), noDisplay);
        EXPECT_EQ(power.MinutesToSleep(), 15);  // PowerDevil's default, as for no file
    }
    auto xfce = runDesktop(kXfce);
    // Xfce now runs without KDE, so its FIFO is what is being tested; with that file skipped,
    // logind's 7 minutes count.
    kde.reset();
    {
        LinuxPowerManager power(testBuses(), noDisplay);
        EXPECT_EQ(power.MinutesToSleep(), 7);
    }
    xfce.reset();
    kde = runDesktop(kKde);
    // Past the bound, even a file that says "never" is not read.
    replace(kPlasma6, "[AC][SuspendAndShutdown]\nAutoSuspendAction=0\n" + std::string(1 << 21, '#'));
    LinuxPowerManager power(testBuses(), noDisplay);
    EXPECT_EQ(power.MinutesToSleep(), 15);
}

struct ChangeCase {
    const char* name;
    const char* service;
    const char* file;
    // With std::nullopt, the test writes no file and makes no folder, so the manager must notice a
    // folder created after it started.
    std::optional<std::string> before;  // none: no file, nor its folder
    std::string after;
    int minutesBefore;
    int minutesAfter;
};
void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class SettingChangeTest : public DesktopSettingTest, public testing::WithParamInterface<ChangeCase> {};

// Flow: start from before, replace the file with after, then restore before by a rewrite in place
// or remove the file, and expect each value in turn.
TEST_P(SettingChangeTest, KeptCurrentWhenTheFileIsReplacedRewrittenOrRemoved)
{
    const ChangeCase& c = GetParam();
    if (c.before)
        replace(c.file, *c.before);
    auto desktop = runDesktop(c.service);
    LinuxPowerManager power(testBuses(), noDisplay);
    ASSERT_EQ(power.MinutesToSleep(), c.minutesBefore);

    replace(c.file, c.after);
    // The actual minutes are streamed on failure, since the predicate alone only reports false.
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == c.minutesAfter; })) << power.MinutesToSleep();

    if (c.before)
        rewriteInPlace(c.file, *c.before);
    else
        std::filesystem::remove(path(c.file));
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == c.minutesBefore; })) << power.MinutesToSleep();
}

// 2700 s gives 45 minutes, and Plasma 5's 180,000 ms gives 3. In the Xfce case, logind's 7 gives
// way to 30 once the folder and file appear.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingChangeTest,
    testing::Values(ChangeCase{"Plasma6", kKde, kPlasma6, kPlasma6Profiles,
                               "[AC][SuspendAndShutdown]\nAutoSuspendIdleTimeoutSec=2700\n", 20, 45},
                    ChangeCase{"Plasma5", kKde, kPlasma5, kPlasma5Profiles,
                               "[AC][SuspendSession]\nidleTime=180000\nsuspendType=2\n", 25, 3},
                    ChangeCase{"XfceFolderMadeLater", kXfce, kXfconf, std::nullopt, kXfceTimeouts, 7, 30}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DesktopSettingTest, FollowsThePowerSourceAndUPowerComingAndGoing)
{
    auto desktop = runDesktop(kGnome);
    LinuxPowerManager power(testBuses(), noDisplay);
    // 10 minutes on mains, from the GNOME settings made in SetUp.
    ASSERT_EQ(power.MinutesToSleep(), 10);

    setOnBattery(true);
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == 3; }));

    // With no UPower on the bus, the manager takes the power source to be mains.
    upower_.reset();  // no UPower: mains power
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == 10; }));
}

struct ComingCase {
    const char* service;
    int minutes;
};
void PrintTo(const ComingCase& c, std::ostream* out) { *out << c.service; }

class DesktopComingTest : public DesktopSettingTest, public testing::WithParamInterface<ComingCase> {};

TEST_P(DesktopComingTest, FollowsThePowerManagerComingAndGoing)
{
    replace(kXfconf, kXfceTimeouts);
    LinuxPowerManager power(testBuses(), noDisplay);
    // An Xfce file is present, but with no power manager running it is ignored, so logind's 7
    // counts.
    EXPECT_EQ(power.MinutesToSleep(), 7);

    auto desktop = runDesktop(GetParam().service);
    // GNOME gives 10 from the fixture's settings, KDE gives Plasma's default 15 because no Plasma
    // file exists, and Xfce gives 30 from the file.
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == GetParam().minutes; }));

    desktop.reset();
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == 7; }));
}

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopComingTest,
                         testing::Values(ComingCase{kGnome, 10}, ComingCase{kKde, 15}, ComingCase{kXfce, 30}),
                         [](const auto& info) {
                             // gtest parameter names allow only letters, digits and underscores,
                             // so the dots of the bus name become underscores.
                             std::string name = info.param.service;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(PowerManagerTest, ActivityAsksTheScreenSaverToCountUserInput)
{
    auto screenSaver = testBus().sessionMock("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver");
    screenSaver->addMethod("org.freedesktop.ScreenSaver", "SimulateUserActivity", "", "", "");
    LinuxPowerManager power(testBuses(), noDisplay);
    // Waits until the manager has followed the screen saver's name, so the first activity is not
    // sent while the owner is still unknown.
    ASSERT_TRUE(eventually([] { return testBuses().session.settled(); })) << "the screen saver is not followed";

    power.UpdateSystemActivity(1);
    power.UpdateSystemActivity(1);

    // One SimulateUserActivity call is expected per activity update.
    EXPECT_TRUE(eventually([&] { return screenSaver->methodCalls("SimulateUserActivity").size() == 2; }));
}
// Activity goes to the screen saver only while its name has an owner: none
// goes out to nobody (each would draw an error from the bus daemon), the
// calls begin when a screen saver comes and end when it goes.
TEST_F(PowerManagerTest, ActivityGoesToTheScreenSaverOnlyWhileItIsThere)
{
    // dbus-monitor sees every call to the ScreenSaver interface on the bus, even one sent when no
    // name owner exists, which the mock's own call log cannot show.
    QProcess monitor;
    monitor.start(QStringLiteral("dbus-monitor"),
                  {QStringLiteral("--address"), QString::fromStdString(testBus().sessionBus().address()),
                   QStringLiteral("type='method_call',interface='org.freedesktop.ScreenSaver'")});
    ASSERT_TRUE(monitor.waitForStarted());
    QByteArray heard;
    // Counts are cumulative over everything read so far, not per call.
    auto calls = [&] {
        monitor.waitForReadyRead(50);
        heard += monitor.readAllStandardOutput();
        return int(heard.count("member=SimulateUserActivity"));
    };
    // A predicate that never holds makes eventually a plain wait of the given bound, so the
    // monitor has time to start listening.
    eventually([] { return false; }, 500);  // the monitor is in place
    LinuxPowerManager power(testBuses(), noDisplay);
    ASSERT_TRUE(eventually([] { return testBuses().session.settled(); })) << "the screen saver is not followed";

    power.UpdateSystemActivity(1);
    eventually([] { return false; }, 300);
    EXPECT_EQ(calls(), 0) << "activity went to a screen saver that is not there";

    auto screenSaver = testBus().sessionMock("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver");
    screenSaver->addMethod("org.freedesktop.ScreenSaver", "SimulateUserActivity", "", "", "");
    // Activity is sent inside the predicate, because the manager hears the new owner only after
    // some delay and earlier calls are dropped.
    EXPECT_TRUE(eventually([&] {
        power.UpdateSystemActivity(1);
        return screenSaver->methodCalls("SimulateUserActivity").size() >= 1;
    })) << "activity did not go to the screen saver that came";

    screenSaver.reset();  // it goes
    eventually([] { return false; }, 300);
    // Calls made while the mock was present are already in the count, so only growth after it goes
    // is checked.
    const int before = calls();
    power.UpdateSystemActivity(1);
    power.UpdateSystemActivity(1);
    eventually([] { return false; }, 300);
    EXPECT_EQ(calls(), before) << "activity went on to a screen saver that has gone";
    monitor.kill();
    monitor.waitForFinished();
}
}  // namespace
