#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/App.h"
#include "app/Startup.h"
#include "monitor/WindowPreferences.h"
#include "platform/fake/FakePlatform.h"
#include "settings/PreferencesItem.h"

// The whole program on the fake platform: started as the process starts it
// (start-up routines, then the NewDocument event), driven in virtual time by
// the test, and ended as the process ends it (Quit, then the application
// released). The fake services stay reachable as `fake`.
class Program {
public:
    Program() = default;
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    FakePlatform fake;

    // The start-up routines and the NewDocument event: afterwards the main
    // window is shown and active, its first pass 500 ms away.
    void start() {
        Startup(fake.platform, fake.loop, nullptr);
        started_ = true;
        App::instance()->start();
    }
    // Quits (windows close, the main window saves) and releases the program.
    void stop() {
        if (!started_) return;
        started_ = false;
        App::instance()->Quit();
        EndAppInstance();
    }
    bool started() const { return started_; }

    App& app() const { return *App::instance(); }
    WindowPreferences& mainWindow() const { return *WindowPreferences::instance(); }
    // The open window of a class (shown or hidden); nullptr when none is open.
    template <class W>
    W* openWindow() const {
        return dynamic_cast<W*>(app().findWindow(W::kClassFullName));
    }
    // Moves virtual time forward; due timers (the passes among them) fire.
    void advance(std::int64_t milliseconds) { fake.advance(milliseconds); }
    double now() const { return fake.clock.TotalSeconds(); }

    // The settings folder and file the program uses.
    std::string settingsFolder() const { return fake.files.applicationDataFolder() + "/" + fake.files.displayName(); }
    std::string settingsFile() const { return settingsFolder() + "/Slumbrix"; }
    // Writes settings the way an earlier run would have left them, before start.
    void storeSettings(const std::vector<std::pair<std::string, std::string>>& values) {
        PreferencesItem store(fake.files);
        store.initApplicationSupportPrefFile("Slumbrix");
        for (const auto& [name, value] : values) store.SetPrefString(name, value);
        store.WritePrefFile();
    }

    // The state a sleep command writes: the two radio buttons, mode, deadline.
    bool enabledOn() const { return mainWindow().Activeradiobutton()->Value(); }
    bool disabledOn() const { return mainWindow().inactiveradiobutton()->Value(); }

    // The command lines run to their end since the last call (sleep, lock).
    std::vector<std::string> takeCommands() {
        std::vector<std::string> all = fake.shell.runToEndLines();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seenCommands_), all.end());
        seenCommands_ = all.size();
        return fresh;
    }

private:
    bool started_ = false;
    std::size_t seenCommands_ = 0;
};
