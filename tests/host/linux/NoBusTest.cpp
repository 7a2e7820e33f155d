// The services on a machine without D-Bus and without an X display: each says
// once what it is missing and answers without it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/host/linux/LinuxServices.h"
#include "platform/services/Clock.h"
#include "platform/services/IdleTime.h"
#include "platform/services/PowerManager.h"
#include "platform/services/Processes.h"
#include "platform/services/Shell.h"
#include "platform/services/VersionQuery.h"
#include "platform/services/WakeNotifier.h"
#include "tests/host/linux/TestSupport.h"

namespace {
TEST(WithoutBusOrDisplay, EachServiceSaysOnceWhatItMissesAndAnswersWithoutIt)
{
    // Captured before the services are made, so messages given at construction are counted too.
    testing::internal::CaptureStderr();
    LinuxServices services(testBuses());
    // The second pass repeats every call, so a message said again would count twice in the check
    // below.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(services.idle().idleNanoseconds(), 0u);
        EXPECT_TRUE(services.processes().runningProcessNames().empty());
        EXPECT_FALSE(services.processes().frontmostProcessName());
        EXPECT_EQ(services.power().MinutesToSleep(), 0);
        services.power().UpdateSystemActivity(1);
        EXPECT_FALSE(services.wake().valid());
        auto run = services.shell().startBackground(kNoIdle);
        // Without a bus, the keep-awake run is expected to end on its own rather than wait.
        EXPECT_TRUE(eventually([&] { return !run->IsRunning(); }));
    }
    const std::string said = testing::internal::GetCapturedStderr();

    // Each missing piece must be named exactly once across both passes.
    for (const char* missing : {"no X display", "cannot read logind's idle action", "wakes from sleep go unnoticed",
                                "cannot keep the computer awake"})
        EXPECT_EQ(mentions(said, missing), 1) << missing << " in:\n" << said;
}

TEST(WithoutBusOrDisplay, ShellRunsTheFallbacksAndSaysSoOnce)
{
    expectFallbacksAnnouncedOnce();
}

TEST(WithoutBusOrDisplay, ClockAndVersionNeedNeither)
{
    LinuxServices services(testBuses());
    std::int32_t answer = 0;

    EXPECT_GT(services.clock().TotalSeconds(), 1.6e9);  // after 2020
    EXPECT_TRUE(services.version().Gestalt("sysv", answer));
    EXPECT_EQ(answer, 0x1068);
}
}  // namespace

int main(int argc, char** argv)
{
    // Both steps run before any test, so the services in every test start from this environment.
    pointBusesNowhere();
    unsetenv("DISPLAY");
    return runHostTests(argc, argv, nullptr);
}
