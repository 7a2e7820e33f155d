#pragma once

#include "platform/framework/MenuItem.h"

// The program's menu bar: File, Edit, Sleep and Help.
class MenuBar1 : public MenuBar {
public:
    // Builds the whole bar (Untitled0 to Untitled3, in that order).
    MenuBar1();

    // The one bar, built on first use and kept until releaseInstance.
    static MenuBar1* instance();
    // Drops the bar when the program ends.
    static void releaseInstance();

    void Untitled0();  // File
    void Untitled1();  // Edit
    void Untitled2();  // Sleep
    void Untitled3();  // Help

private:
    void buildMenu(int menu);
};

// The items the program's code touches, looked up by Name in the
// application's current menu bar.
MenuItem* FileShowSlumbrixWindow();
MenuItem* FileClose();
PrefsMenuItem* EditPreferences();
AppleMenuItem* EditAboutSlumbrix();
AppleMenuItem* EditFollwusonTwitter();
AppleMenuItem* EditVisitQuillmere();
MenuItem* SleepDisableSleep();
MenuItem* SleepSuspendSleepfor30minutes();
MenuItem* SleepSuspendSleepfor1hour();
MenuItem* SleepSuspendSleepfor2hours();
MenuItem* SleepSuspendSleepfor6hours();
MenuItem* SleepCustom();
MenuItem* SleepResumeSleep();
MenuItem* SleepSleepNow();
MenuItem* HelpSlumbrixHelp();
