/*
 * Tests the application's system-service code against a fake platform: the shell lines run to
 * sleep and lock, the version number built from four queried answers, idle minutes, the power
 * manager's sleep setting and the Dock badge. Most tests drive the program started by ProgramTest
 * and read back the command lines its fake shell recorded with takeCommands. BadgeTest and
 * VersionTest build their own program or bare application, so version answers can be set before
 * start-up caches them or GetSystemVersion can be called on its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/LibraryModule.h"
#include "tests/support/ProgramFixture.h"

namespace {

// The C++ text holds one backslash before the space, so the shell reads the whole path as one
// word.
const std::string kLock = "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";
const std::string kSleep = "/usr/bin/pmset sleepnow";
// The AppleScript sits inside single quotes so that its double quotes reach osascript intact.
const std::string kSleepBefore10_5 = "/usr/bin/osascript -e 'tell application \"Finder\" to sleep'";

using ServicesTest = ProgramTest;

// Only the sysv answer decides between the packed form and the major, minor and third answers; the
// other three are set anyway so each case fully defines what the fake returns.
void answerVersion(FakeVersion& version, std::int32_t sysv, std::int32_t major, std::int32_t minor,
                   std::int32_t third) {
    version.setAnswer("sysv", sysv);
    version.setAnswer("sys1", major);
    version.setAnswer("sys2", minor);
    version.setAnswer("sys3", third);
}

}  // namespace

TEST_F(ServicesTest, TheCommandLinesRunAreTheSystemsOwnLinesLetterForLetter) {
    app().screenLockActive = true;
    app().doSleep();  // 10.6.8: the lock, then the sleep command of 10.5 and later
    // Without this, the second doSleep would start while the first is still under way and would be
    // ignored, leaving only two lines.
    program.advance(0);  // each sleep is an event of its own: one under way ignores another
    // The version is queried again at each sleep, so changing the answer after start-up switches
    // the second sleep to the pre-10.5 command.
    answerVersion(program.fake.version, 0x1049, 10, 4, 11);
    app().doSleep();  // 10.4.11: the lock, then the sleep command before 10.5
    const std::vector<std::string> lines = program.takeCommands();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], lines[2]);
    EXPECT_EQ(lines[0].size(), 89u);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), '\\'), 1);
    EXPECT_EQ(lines[0].find("Menu\\ Extras"), 29u);
    EXPECT_EQ(lines[1].size(), 23u);
    EXPECT_EQ(lines[3].size(), 58u);
    EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '"'), 2);
    EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), '\''), 2);
}

// The commands are the expected lines in their run order; the lock line, when present, comes
// first.
struct SleepCase {
    const char* name;
    bool lockDesktop;
    std::int32_t minor, third;  // of 10.x.y, answered after start-up
    std::vector<std::string> commands;
};

void PrintTo(const SleepCase& c, std::ostream* os) { *os << c.name; }

class DoSleepTest : public ProgramTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(DoSleepTest, LocksWhenAskedThenRunsTheOneSleepCommandOfTheVersionQueriedNow) {
    const SleepCase& c = GetParam();
    app().screenLockActive = c.lockDesktop;
    // Start-up cached 10.6.8; the command follows the version asked for now.
    answerVersion(program.fake.version, 0x1039, 10, c.minor, c.third);
    // Start-up kept the fixture's 10.6.8 even though the fake now answers otherwise, which shows
    // that doSleep does not use this cached value.
    ASSERT_EQ(app().cachedSystemVersion, 10608);

    app().doSleep();

    EXPECT_EQ(program.takeCommands(), c.commands);
    EXPECT_EQ(app().AppCalledSleep, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, DoSleepTest,
    ::testing::Values(SleepCase{"LockOff10499", false, 4, 99, {kSleepBefore10_5}},
                      SleepCase{"LockOn10499", true, 4, 99, {kLock, kSleepBefore10_5}},
                      SleepCase{"LockOff10500", false, 5, 0, {kSleep}},
                      SleepCase{"LockOn10500", true, 5, 0, {kLock, kSleep}},
                      SleepCase{"LockOff10608", false, 6, 8, {kSleep}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServicesTest, AVersionQueryThatAnswersNothingSleepsTheOldWay) {
    // With no answer the version comes out as 0, which is below 10.5, so the pre-10.5 command
    // runs.
    program.fake.version.fail("sysv");
    app().doSleep();
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{kSleepBefore10_5});
}

// Ending a timed suspension clears both mode and deadline, but a Disabled radio button chosen
// before stays on while its mode is cleared.
TEST_F(ServicesTest, DoSleepEndsATimedSuspensionAndLeavesTheRadioButtonsAlone) {
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor1hour"));
    app().doSleep();
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_EQ(app().disableSleepTime, 0);
    EXPECT_TRUE(program.enabledOn());

    program.advance(0);  // the sleep is over
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    app().doSleep();
    EXPECT_EQ(app().disableSleepMode, 0);
    EXPECT_TRUE(program.disabledOn()) << "doSleep does not touch the radio buttons";
}

TEST_F(ServicesTest, LockDesktopRunsTheLockCommandOnlyWhenLockDesktopIsOn) {
    app().doLockDesktop();
    EXPECT_TRUE(program.takeCommands().empty());
    // Clicking the checkbox sets screenLockActive, which is what doLockDesktop checks.
    mainWindow().CheckBoxLockScreen()->click();
    ASSERT_TRUE(app().screenLockActive);
    app().doLockDesktop();
    EXPECT_EQ(program.takeCommands(), std::vector<std::string>{kLock});
}

// Minutes equal nanoseconds divided by 60e9 in floating point. The largest 64-bit count gives
// about 307445734.56, with no wrap to a negative value.
TEST_F(ServicesTest, IdleMinutesComeFromNanosecondsAsADouble) {
    const struct {
        std::uint64_t nanoseconds;
        double minutes;
    } cases[] = {
        {0, 0.0},
        {30'000'000'000ULL, 0.5},
        {90'000'000'000ULL, 1.5},
        {1'000'000ULL, 1.0 / 60'000.0},
        {std::numeric_limits<std::uint64_t>::max(), 307445734.56173},  // no wrap to a negative value
    };
    for (const auto& c : cases) {
        program.fake.idle.setIdleNanoseconds(c.nanoseconds);
        // The tolerance is relative, plus a tiny absolute term so that the zero case can pass.
        EXPECT_NEAR(app().getMinutesIdle(), c.minutes, c.minutes * 1e-12 + 1e-15) << c.nanoseconds;
    }
}

TEST_F(ServicesTest, TheSleepSettingIsThePowerManagersMinutes) {
    for (int minutes : {0, 1, 15, 180}) {
        program.fake.power.setMinutesToSleep(minutes);
        EXPECT_EQ(app().getCPUSleepTime(), minutes);
    }
}

struct BadgeCase {
    const char* name;
    std::int32_t minor, third;  // of 10.x.y, answered before start-up
    std::int32_t sleepInactive;
    bool assigned;
    const char* badge;
};

void PrintTo(const BadgeCase& c, std::ostream* os) { *os << c.name; }

// The program is not started by a fixture, so the version answer is in place before start() caches
// it.
class BadgeTest : public ::testing::TestWithParam<BadgeCase> {
protected:
    Program program;
};

TEST_P(BadgeTest, ShowsSleepOffWhileKeptAwakeAndIsNeverTouchedBelow10500) {
    const BadgeCase& c = GetParam();
    answerVersion(program.fake.version, 0x1039, 10, c.minor, c.third);
    program.start();
    program.app().sleepInactive = c.sleepInactive;
    program.app().updateDockBadge();
    // Below 10.5 the badge is never assigned, not even empty. From 10.5 it is assigned once, with
    // an empty text when the machine is not kept awake.
    EXPECT_EQ(program.fake.dockTile.assignCount(), c.assigned ? 1 : 0);
    EXPECT_EQ(program.fake.dockTile.badge(), c.badge);
}

INSTANTIATE_TEST_SUITE_P(Versions, BadgeTest,
                         ::testing::Values(BadgeCase{"KeptAwake10608", 6, 8, 1, true, "Sleep Off"},
                                           BadgeCase{"NotKeptAwake10608", 6, 8, 0, true, ""},
                                           BadgeCase{"KeptAwake10500", 5, 0, 1, true, "Sleep Off"},
                                           BadgeCase{"KeptAwake10499", 4, 99, 1, false, ""},
                                           BadgeCase{"NotKeptAwake10411", 4, 11, 0, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadgeBelow10500, PassesKeepingTheMachineAwakeNeverAssignTheBadge) {
    Program program;
    answerVersion(program.fake.version, 0x1039, 10, 4, 11);
    program.start();
    ASSERT_TRUE(program.app().chooseMenuItem("SleepDisableSleep"));
    program.advance(5000);
    // The activity reports show that passes really ran with sleep disabled, so the missing badge
    // is not due to idleness.
    EXPECT_GT(program.fake.power.activityReports().size(), 0u) << "the passes kept the machine awake";
    EXPECT_EQ(program.fake.dockTile.assignCount(), 0);
}

struct VersionCase {
    const char* name;
    std::int32_t sysv;
    std::int32_t major, minor, third;
    std::int32_t expected;
};

void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.name; }

class VersionTest : public ::testing::TestWithParam<VersionCase> {
protected:
    // A bare Application attached to the fake platform lets the static GetSystemVersion run
    // without a started program.
    class BareApp : public Application {};
    FakePlatform fake;
    BareApp app;
};

// The sysv answer is written in hexadecimal and read as a decimal number. Below 1039 that reading
// is the result, as with 0x1028 giving 1028. Otherwise the result is major*1000+minor*100+third:
// for 10, 6, 8 that is 10000+600+8=10608. A reading that stops at a letter is cut short there:
// 0x1A39 reads as 1, which is below 1039.
TEST_P(VersionTest, PackedDigitsBefore1039ThenMajorMinorThird) {
    const VersionCase& c = GetParam();
    fake.attach(app);
    answerVersion(fake.version, c.sysv, c.major, c.minor, c.third);
    EXPECT_EQ(LibraryModule::GetSystemVersion(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, VersionTest,
                         ::testing::Values(VersionCase{"Packed1028", 0x1028, 99, 99, 99, 1028},
                                           VersionCase{"Packed1038", 0x1038, 99, 99, 99, 1038},
                                           VersionCase{"From1039_10_6_8", 0x1039, 10, 6, 8, 10608},
                                           VersionCase{"From1039_10_5_0", 0x1039, 10, 5, 0, 10500},
                                           VersionCase{"From1039_10_4_11", 0x1039, 10, 4, 11, 10411},
                                           VersionCase{"Packed1068_10_6_8", 0x1068, 10, 6, 8, 10608},
                                           VersionCase{"NothingAnswered", 0, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Worked wraps: kMax times 1101 is 2^31-1101 modulo 2^32, which is 2147482547. kMin times 1101
// stays kMin. 1001*kMax+100*kMin gives 2147482647.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Nonsense answers give a number without undefined behaviour (the sanitizer
// run checks that): the packed answer's hexadecimal text read as far as it is
// decimal, then major, minor and third in 32-bit arithmetic that wraps.
INSTANTIATE_TEST_SUITE_P(NonsenseAnswers, VersionTest,
                         ::testing::Values(VersionCase{"AllBitsSet", -1, 99, 99, 99, 0},
                                           VersionCase{"LargestPacked", kMax, 99, 99, 99, 7},
                                           VersionCase{"LetterAfterADigit", 0x1A39, 99, 99, 99, 1},
                                           VersionCase{"TopBitOnly", kMin, 10, 6, 8, 10608},
                                           VersionCase{"LargestParts", static_cast<std::int32_t>(0x99999999u), kMax, kMax, kMax, 2147482547},
                                           VersionCase{"SmallestParts", 0x1039, kMin, kMin, kMin, kMin},
                                           VersionCase{"MixedParts", 0x1039, kMax, kMin, kMax, 2147482647},
                                           // Hexadecimal digits that read as a decimal exponent.
                                           VersionCase{"DigitsWithAnExponent", 0x9E9, 10, 6, 8, 10608},
                                           VersionCase{"DigitsWithAHugeExponent", 0x1E400, 10, 6, 8, 10608}),
                         [](const auto& info) { return std::string(info.param.name); });

// A failed sysv query gives 0 whatever the other answers are.
TEST(VersionWithoutAnswers, AFailedSysvQueryGivesZero) {
    class BareApp : public Application {};
    FakePlatform fake;
    BareApp app;
    fake.attach(app);
    fake.version.fail("sysv");
    EXPECT_EQ(LibraryModule::GetSystemVersion(), 0);
}
