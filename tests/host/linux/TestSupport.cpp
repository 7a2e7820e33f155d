/*
 * Implements the Linux host test helpers: polling while Qt events are processed, counting stderr
 * lines that mention a text, a temporary folder per test, fallbacks that only record, one pair of
 * test buses for the whole program, and the test main.
 */
#include "tests/host/linux/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/host/fixtures/TestProcess.h"

bool eventually(const std::function<bool()>& done, int timeoutMs)
{
    // Delegates to waitFor, with processEvents as its step between checks, so D-Bus replies and
    // timers are delivered while polling.
    return waitFor(timeoutMs, done, [] { QCoreApplication::processEvents(); });
}

int mentions(const std::string& captured, const std::string& text)
{
    std::istringstream lines(captured);
    int count = 0;
    // Counts lines, not occurrences: a text said twice on one line counts once.
    for (std::string line; std::getline(lines, line);)
        count += line.find(text) != std::string::npos;
    return count;
}

Scratch::Scratch()
{
    // mkdtemp replaces the XXXXXX in place, so the name must be a writable array and not a
    // literal.
    char name[] = "/tmp/slumbrix-test-XXXXXX";
    path_ = mkdtemp(name);
}

Scratch::~Scratch()
{
    std::filesystem::remove_all(path_);
}

std::string Scratch::read(const std::string& name) const
{
    std::ifstream in(file(name));
    // A missing file leaves the stream failed, so the range is empty and "" is returned.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

LinuxShell::Fallbacks recordingFallbacks(const Scratch& scratch)
{
    const std::string log = scratch.file("fallbacks");
    // ">>" appends, so each run adds one line, "suspend" or "lock-session", and repeated runs
    // accumulate.
    return {{"/bin/sh", "-c", "echo suspend >> " + log}, {"/bin/sh", "-c", "echo lock-session >> " + log}};
}

void expectFallbacksAnnouncedOnce()
{
    Scratch scratch;
    LinuxShell shell(testBuses(), recordingFallbacks(scratch));
    testing::internal::CaptureStderr();

    shell.runToEnd(kSleepNow);
    shell.runToEnd(kFinderSleep);
    shell.runToEnd(kLockScreen);
    shell.runToEnd(kLockScreen);

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(scratch.read("fallbacks"), "suspend\nsuspend\nlock-session\nlock-session\n");
    EXPECT_EQ(mentions(said, "sleeping with"), 1) << said;
    EXPECT_EQ(mentions(said, "locking with"), 1) << said;
}

Buses& testBuses()
{
    // Both statics are made on the first call; the wait runs once, with both buses sharing one 10
    // s deadline.
    static Buses buses;
    static const bool answered = [] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        return buses.system.waitUntil(deadline) && buses.session.waitUntil(deadline);
    }();
    // Checked on every call, so each test that uses unanswered buses fails.
    EXPECT_TRUE(answered) << "a test bus did not answer";
    return buses;
}

void pointBusesNowhere()
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/slumbrix-test-no-bus", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/slumbrix-test-no-bus", 1);
}

int runHostTests(int argc, char** argv, testing::Environment* environment)
{
    testing::InitGoogleTest(&argc, argv);
    // Built after InitGoogleTest, which removes its own flags from argc and argv.
    QCoreApplication app(argc, argv);
    if (environment)
        testing::AddGlobalTestEnvironment(environment);
    return RUN_ALL_TESTS();
}
