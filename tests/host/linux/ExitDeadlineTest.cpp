/*
 * Checks that armExitDeadline cuts a hung teardown short with the status it was given, and leaves
 * a process that ends by itself with its own status and time. Each case forks. The child arms a
 * deadline of status 3 and 400 ms, then either blocks for ever or exits with its case's status.
 * The parent polls for the child's end and checks the status and the time taken.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

#include "platform/host/linux/ExitDeadline.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A teardown that waits for ever: a thread joined that never ends, as Qt's
// global destructor waits for its D-Bus thread parked in a connect.
[[noreturn]] void waitForEver() {
    std::mutex mutex;
    std::condition_variable never;
    std::thread parked([&] {
        std::unique_lock lock(mutex);
        // The predicate is always false, so no spurious wakeup ends the wait and the join below
        // never returns.
        never.wait(lock, [] { return false; });
    });
    parked.join();
    std::abort();
}

// atLeast and atMost bound the time from just before the fork to the reaping. A hung child must
// outlast the 400 ms deadline, with 390 leaving 10 ms slack. One that ends must do so before the
// deadline and keep status 5, not the deadline's 3.
struct Ending {
    const char* name;
    bool teardownHangs;
    int expectedStatus;
    milliseconds atLeast;
    milliseconds atMost;
};

void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class ExitDeadlineTest : public ::testing::TestWithParam<Ending> {};

TEST_P(ExitDeadlineTest, TheProcessEndsWithTheProgramsStatus) {
    const Ending& ending = GetParam();
    const auto started = Clock::now();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        armExitDeadline(3, milliseconds(400));
        if (ending.teardownHangs) waitForEver();
        std::exit(ending.expectedStatus);
    }
    int status = 0;
    pid_t done = 0;
    // WNOHANG returns 0 while the child runs, so a hang cannot block the test; a child still
    // running at 10 s is killed and reaped below.
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && Clock::now() - started < std::chrono::seconds(10))
        std::this_thread::sleep_for(milliseconds(5));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - started);
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the process did not end";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), ending.expectedStatus);
    EXPECT_GE(took, ending.atLeast);
    EXPECT_LE(took, ending.atMost);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, ExitDeadlineTest,
    ::testing::Values(
        Ending{"ATeardownThatWaitsForEverIsCutAtTheDeadline", true, 3, milliseconds(390), milliseconds(3000)},
        Ending{"ATeardownThatEndsKeepsItsOwnStatusAndTime", false, 5, milliseconds(0), milliseconds(390)}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

}  // namespace
