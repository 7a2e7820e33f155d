/*
 * Tests X11 idle time on a live X display. A synthetic mouse move reads as near-zero idle that
 * then grows, and an activity report through LinuxPowerManager restarts it. A server without
 * MIT-SCREEN-SAVER reads zero and warns once. A killed server leaves idle, process names and the
 * front process empty, with one message.
 */
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/host/linux/LinuxPowerManager.h"
#include "platform/host/linux/X11IdleTime.h"
#include "platform/host/linux/X11Processes.h"
#include "platform/host/linux/XConnection.h"
#include "tests/host/linux/XTestDisplay.h"

namespace {
using namespace std::chrono_literals;

// Gives the unsigned count that idleNanoseconds is compared against.
std::uint64_t ns(std::chrono::nanoseconds d)
{
    return static_cast<std::uint64_t>(d.count());
}

TEST(X11IdleTime, CountsFromTheLastInput)
{
    XConnection x;
    X11IdleTime idle(x);
    ASSERT_EQ(std::system("xdotool mousemove 200 200"), 0);
    EXPECT_LT(idle.idleNanoseconds(), ns(400ms));

    std::this_thread::sleep_for(600ms);

    // At least the 600 ms slept and under 10 s, so a wildly large reading also fails.
    EXPECT_GE(idle.idleNanoseconds(), ns(600ms));
    EXPECT_LT(idle.idleNanoseconds(), ns(10s));
}

TEST(X11IdleTime, ActivityReportRestartsIt)
{
    XConnection x;
    X11IdleTime idle(x);
    LinuxPowerManager power(x);
    std::this_thread::sleep_for(600ms);
    ASSERT_GE(idle.idleNanoseconds(), ns(600ms));

    power.UpdateSystemActivity(1);

    EXPECT_LT(idle.idleNanoseconds(), ns(400ms));
}

TEST(X11IdleTime, WithoutTheExtensionReadsZeroAndSaysSoOnce)
{
    // Xvfb's -extension option turns that extension off. stderr is captured before connecting, so
    // a message given on connect is counted too.
    XvfbSession bare(false, false, {"-extension", "MIT-SCREEN-SAVER"});
    testing::internal::CaptureStderr();

    XConnection x(bare.display().c_str());
    X11IdleTime idle(x);
    const std::uint64_t first = idle.idleNanoseconds();
    const std::uint64_t second = idle.idleNanoseconds();

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(mentions(said, "no MIT-SCREEN-SAVER extension"), 1) << said;
}

TEST(XConnection, LostConnectionLeavesTheServicesEmptyAndTheProgramRunning)
{
    XvfbSession doomed(false, false);
    XConnection x(doomed.display().c_str());
    X11IdleTime idle(x);
    X11Processes processes(x);
    // A short wait makes idle nonzero, so the zeros read after the kill come from the lost
    // connection.
    std::this_thread::sleep_for(100ms);
    ASSERT_GT(idle.idleNanoseconds(), 0u);

    doomed.killServer();
    testing::internal::CaptureStderr();
    const std::uint64_t first = idle.idleNanoseconds();
    const std::uint64_t second = idle.idleNanoseconds();
    const auto names = processes.runningProcessNames();
    const auto front = processes.frontmostProcessName();
    x.resetScreenSaver();

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(front);
    EXPECT_EQ(mentions(said, "lost the connection to the X display"), 1) << said;
}
}  // namespace
