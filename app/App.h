#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/framework/Application.h"

class PreferencesItem;
class ClassSleep;

// The application object: the state all of the program shares, the start-up
// work, the menu commands and the sleep, lock and power services.
class App : public Application {
public:
    App();
    ~App() override;

    // The registered application object.
    static App* instance();

    // --- shared state; zero, false, empty or absent until set ---
    std::int32_t sleepInactive = 0;
    std::int32_t sleepspot = 0;
    std::int32_t neverSleepSpot = 0;
    std::unique_ptr<PreferencesItem> pref;
    bool timerActive = false;
    double lastMinutesIdle = 0;
    std::int32_t lastMouseX = 0;
    std::int32_t lastMouseY = 0;
    std::int32_t PrefWindowActive = 0;
    std::int32_t cachedSystemVersion = 0;
    std::string suspendedApps;
    bool screenDimActive = false;
    std::int32_t disableSleepMode = 0;
    double disableSleepTime = 0;
    std::int32_t sleepCornerDelayActive = 0;
    bool screenLockActive = false;
    std::unique_ptr<ClassSleep> SleepNotifier;
    std::int32_t AppCalledSleep = 0;

    // --- framework events ---
    void Event_NewDocument() override;
    void Event_EnableMenuItems() override;

    // --- menu commands ---
    bool EditPreferences_Action();
    bool FileShowSlumbrixWindow_Action();
    bool EditAboutSlumbrix_Action();
    bool HelpSlumbrixHelp_Action();
    bool EditFollwusonTwitter_Action();
    bool EditVisitQuillmere_Action();
    bool SleepDisableSleep_Action();
    bool SleepResumeSleep_Action();
    bool SleepSuspendSleepfor30minutes_Action();
    bool SleepSuspendSleepfor1hour_Action();
    bool SleepSuspendSleepfor2hours_Action();
    bool SleepSuspendSleepfor6hours_Action();
    bool SleepSleepNow_Action();
    bool SleepCustom_Action();

    // --- sleep, lock and power services ---
    void doSleep();
    double getMinutesIdle();
    std::int32_t getCPUSleepTime();
    void updateDockBadge();
    void doLockDesktop();

private:
    // From the start of a sleep until the events that waited behind it have run.
    bool sleepUnderWay_ = false;
    // Sleeps started so far; tells a late answer whether its sleep is the latest.
    std::uint64_t sleepsStarted_ = 0;
};
