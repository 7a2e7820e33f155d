#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "app/MyCarbonApplicationEventsMBS.h"
#include "monitor/StatusTexts.h"
#include "monitor/WindowPreferences.h"
#include "monitor/WindowSleepCornerDelay.h"
#include "tests/support/Program.h"

// The whole program on the fake platform, worked as a user and as the machine
// would: the test sets the pointer, the idle time and the processes, lets
// virtual time pass and reads what the program did. start() is explicit so
// that a test can prepare the machine and the settings file first.
class MonitorTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kPassMs = 500;
    static constexpr const char* kSleepCommand = "/usr/bin/pmset sleepnow";
    static constexpr const char* kKeepAwakeCommand = "/usr/bin/pmset noidle";

    void start() {
        program.fake.pictures.writeFile("Slumbrix32.png", FakePictures::pngBytes(32, 32));
        program.fake.pictures.writeFile("Slumbrix32gray.png", FakePictures::pngBytes(32, 32));
        program.start();
    }

    // The version query answers as Mac OS X 10.4.11 (version number 10411).
    void useSystem10_4_11() {
        program.fake.version.setAnswer("sysv", 0x1049);
        program.fake.version.setAnswer("sys1", 10);
        program.fake.version.setAnswer("sys2", 4);
        program.fake.version.setAnswer("sys3", 11);
    }

    App& app() const { return program.app(); }
    WindowPreferences& window() const { return program.mainWindow(); }
    FakePlatform& fake() { return program.fake; }

    // Lets `count` pass intervals go by.
    void passes(int count = 1) { program.advance(kPassMs * count); }
    void advance(std::int64_t milliseconds) { program.advance(milliseconds); }
    std::int64_t nowMs() { return program.fake.loop.nowMs(); }

    std::string status() const { return window().LabelSleepTime()->Text(); }

    void pointAt(int x, int y) { program.fake.pointer.setPointer(x, y); }
    // The pixel of a corner code (1 top-left, 2 top-right, 3 bottom-right, 4 bottom-left).
    void pointAtCorner(int code) {
        const int w = program.fake.pointer.ScreenWidth() - 1;
        const int h = program.fake.pointer.ScreenHeight() - 1;
        const int xs[] = {0, w, w, 0};
        const int ys[] = {0, 0, h, h};
        pointAt(xs[code - 1], ys[code - 1]);
    }
    void pointAway(int offset = 0) { pointAt(300 + offset, 300); }
    void idleMinutes(double minutes) { program.fake.idle.setIdleSeconds(minutes * 60.0); }
    void systemSleepMinutes(int minutes) { program.fake.power.setMinutesToSleep(minutes); }

    // What reached the machine.
    int sleepCommands() const { return countLines(kSleepCommand); }
    int countLines(const std::string& line) const {
        const auto lines = program.fake.shell.runToEndLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    std::size_t activityReports() const { return program.fake.power.activityReports().size(); }
    std::size_t keepAwakeRuns() const { return program.fake.shell.backgroundCount(); }
    bool keepAwakeRunning() const { return program.fake.shell.runningBackgroundCount() > 0; }
    const std::string& badge() const { return program.fake.dockTile.badge(); }
    std::int32_t dockMark() const { return window().aevents->checkedMenuItem; }
    bool delayWindowOpen() const {
        return Application::current().findWindow(WindowSleepCornerDelay::kClassFullName) != nullptr;
    }

    // A setting as the settings file holds it now; none when absent.
    std::optional<std::string> fileSetting(const std::string& name) {
        PreferencesItem store(program.fake.files);
        store.initApplicationSupportPrefFile("Slumbrix");
        constexpr const char* kAbsent = "\x01" "absent";
        std::string value = store.GetPrefString(name, kAbsent);
        if (value == kAbsent) return std::nullopt;
        return value;
    }
    int fileWrites() const { return program.fake.files.replaceCount(); }

    Program program;
};

// The same, started before the test body runs.
class StartedMonitorTest : public MonitorTest {
protected:
    void SetUp() override { start(); }
};
