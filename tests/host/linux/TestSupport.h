#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/host/linux/Buses.h"
#include "platform/host/linux/LinuxShell.h"

// The system command lines the shell service knows.
inline const std::string kSleepNow = "/usr/bin/pmset sleepnow";
inline const std::string kFinderSleep = "/usr/bin/osascript -e 'tell application \"Finder\" to sleep'";
inline const std::string kLockScreen =
    "/System/Library/CoreServices/Menu\\ Extras/User.menu/Contents/Resources/CGSession -suspend";
inline const std::string kNoIdle = "/usr/bin/pmset noidle";

// Processes Qt events until `done` answers true (false after `timeoutMs`).
bool eventually(const std::function<bool()>& done, int timeoutMs = 5000);

// How many lines of captured standard error mention `text`.
int mentions(const std::string& captured, const std::string& text);

// A scratch folder of one test, removed with it.
class Scratch {
public:
    Scratch();
    ~Scratch();
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // The file's content; empty when there is none.
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

// Shell fallbacks that only record: each appends its name ("suspend",
// "lock-session") to the scratch file "fallbacks".
LinuxShell::Fallbacks recordingFallbacks(const Scratch& scratch);

// Without logind: both sleep lines and the lock line, twice, run their
// fallbacks, and the shell says so once for each.
void expectFallbacksAnnouncedOnce();

// The user's two buses as this test program sees them (made on first use,
// after the environment has pointed them somewhere), once both have answered.
Buses& testBuses();

// Points both D-Bus buses at nothing, so services run without them.
void pointBusesNowhere();

// One T for the whole test program: made before the first test (after
// `prepare`), ended after the last, reached with get().
template <typename T>
class SharedFixture : public testing::Environment {
public:
    explicit SharedFixture(std::function<void()> prepare = {}) : prepare_(std::move(prepare)) {}
    static T& get() { return *instance(); }
    void SetUp() override
    {
        if (prepare_)
            prepare_();
        instance() = std::make_unique<T>();
    }
    void TearDown() override { instance().reset(); }

private:
    static std::unique_ptr<T>& instance()
    {
        static std::unique_ptr<T> one;
        return one;
    }
    std::function<void()> prepare_;
};

// The main of a host test program: Qt's application object (D-Bus needs it),
// then the tests with the environment (none: nullptr).
int runHostTests(int argc, char** argv, testing::Environment* environment);
