#include "platform/host/linux/LinuxPowerManager.h"
#include "platform/host/linux/XConnection.h"
#include "tests/host/linux/GnomeSettingsForTests.h"
#include "tests/host/linux/LogindTestBus.h"

namespace {
constexpr qulonglong kMinute = 60'000'000;  // microseconds
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

class PowerManagerTest : public LogindTest {
protected:
    void SetUp() override
    {
        LogindTest::SetUp();
        resetGnomeSleep();
    }
    void setIdleAction(const QString& action, qulonglong usec)
    {
        logind().updateProperties(kManager, {{"IdleAction", action}, {"IdleActionUSec", usec}});
    }
    std::unique_ptr<DBusMock> gnomePowerPlugin()
    {
        return testBus().sessionMock("org.gnome.SettingsDaemon.Power", "/org/gnome/SettingsDaemon/Power",
                                     "org.gnome.SettingsDaemon.Power");
    }

    XConnection noDisplay;  // DISPLAY is unset in these tests
};

struct IdleActionCase {
    const char* name;
    const char* action;
    qulonglong usec;
    int minutes;
};
void PrintTo(const IdleActionCase& c, std::ostream* out) { *out << c.name; }

class LogindIdleActionTest : public PowerManagerTest, public testing::WithParamInterface<IdleActionCase> {};

TEST_P(LogindIdleActionTest, ReadAtStartAndKeptCurrent)
{
    const IdleActionCase& c = GetParam();
    setIdleAction("suspend", 7 * kMinute);
    LinuxPowerManager power(noDisplay);
    EXPECT_EQ(power.MinutesToSleep(), 7);

    setIdleAction(c.action, c.usec);

    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() != 7; }));
    EXPECT_EQ(power.MinutesToSleep(), c.minutes);
    EXPECT_EQ(LinuxPowerManager(noDisplay).MinutesToSleep(), c.minutes);
}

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
    testBus().stopLogind();
    testing::internal::CaptureStderr();

    LinuxPowerManager power(noDisplay);
    const int minutes = power.MinutesToSleep();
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

    LinuxPowerManager power(noDisplay);

    EXPECT_EQ(power.MinutesToSleep(), 20);  // GNOME's default: suspend after 1200 s
}

TEST_F(PowerManagerTest, FollowsGnomesPowerPluginComingAndGoing)
{
    setIdleAction("suspend", 5 * kMinute);
    LinuxPowerManager power(noDisplay);
    EXPECT_EQ(power.MinutesToSleep(), 5);

    auto plugin = gnomePowerPlugin();
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == 20; }));

    plugin.reset();
    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() == 5; }));
}

struct GnomeCase {
    const char* name;
    const char* type;
    int seconds;
    int minutes;
};
void PrintTo(const GnomeCase& c, std::ostream* out) { *out << c.name; }

class GnomeSettingTest : public PowerManagerTest, public testing::WithParamInterface<GnomeCase> {};

TEST_P(GnomeSettingTest, FollowsTheSetting)
{
    const GnomeCase& c = GetParam();
    setIdleAction("suspend", 5 * kMinute);
    auto plugin = gnomePowerPlugin();
    LinuxPowerManager power(noDisplay);
    ASSERT_EQ(power.MinutesToSleep(), 20);

    setGnomeSleep(c.type, c.seconds);

    EXPECT_TRUE(eventually([&] { return power.MinutesToSleep() != 20; }));
    EXPECT_EQ(power.MinutesToSleep(), c.minutes);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, GnomeSettingTest,
    testing::Values(GnomeCase{"SuspendAfter10Minutes", "suspend", 600, 10},
                    GnomeCase{"HibernateRoundedUp", "hibernate", 61, 2},
                    GnomeCase{"NothingLeavesLoginds", "nothing", 600, 5},
                    GnomeCase{"NeverLeavesLoginds", "suspend", 0, 5},
                    GnomeCase{"LogoutLeavesLoginds", "logout", 600, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PowerManagerTest, ActivityAsksTheScreenSaverToCountUserInput)
{
    auto screenSaver = testBus().sessionMock("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                             "org.freedesktop.ScreenSaver");
    screenSaver->addMethod("org.freedesktop.ScreenSaver", "SimulateUserActivity", "", "", "");
    LinuxPowerManager power(noDisplay);

    power.UpdateSystemActivity(1);
    power.UpdateSystemActivity(1);

    EXPECT_TRUE(eventually([&] { return screenSaver->methodCalls("SimulateUserActivity").size() == 2; }));
}
}  // namespace
