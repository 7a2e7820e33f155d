#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/BevelButton.h"
#include "platform/framework/Canvas.h"
#include "platform/framework/CheckBox.h"
#include "platform/framework/GroupBox.h"
#include "platform/framework/Label.h"
#include "platform/framework/Listbox.h"
#include "platform/framework/RadioButton.h"
#include "platform/framework/Shell.h"
#include "platform/framework/Timer.h"
#include "platform/framework/Window.h"

class MyCarbonApplicationEventsMBS;

// The main window, also the preferences window: hot corners, options, the
// suspended-applications list and the status line; its timer runs the
// monitoring pass for the program's whole life.
class WindowPreferences : public Window {
public:
    static constexpr const char* kClassFullName = "WindowPreferences.WindowPreferences";
    std::string classFullName() const override { return kClassFullName; }

    WindowPreferences();
    ~WindowPreferences() override;

    // The one main window, created on first use.
    static WindowPreferences* instance();

    // The corner radio buttons of the two arrays; element i stands for corner
    // code i + 1. (The accessors below share their names, so code names these
    // classes as `class fadespot` / `class NeverFadeSpot`.)
    class fadespot : public RadioButton {
    public:
        fadespot(Window& owner, int index);
    };
    class NeverFadeSpot : public RadioButton {
    public:
        NeverFadeSpot(Window& owner, int index);
    };

    // --- properties; the teardown releases aevents, then sleepShell, so a
    // keep-awake command still running ends with the window ---
    std::unique_ptr<MyCarbonApplicationEventsMBS> aevents;
    std::unique_ptr<Shell> sleepShell;

    // --- building ---
    void Layout() override;
    void CreateControls() override;
    void CreateControls0();
    void CreateControls1();

    // --- control accessors (nullptr for an index outside 0 to 3) ---
    GroupBox* GroupBox2();
    GroupBox* GroupBox4();
    Label* StaticText2();
    BevelButton* BevelButtonClearNeverSleep();
    RadioButton* NeverFadeSpot(int index);
    Canvas* Canvas2();
    GroupBox* GroupBox3();
    RadioButton* fadespot(int index);
    BevelButton* BevelButtonClearSleepNow();
    Label* StaticText1();
    Canvas* Canvas1();
    GroupBox* GroupBox1();
    RadioButton* Activeradiobutton();
    RadioButton* inactiveradiobutton();
    CheckBox* CheckboxEnableIdleTimer();
    Timer* TimerMain();
    Label* LabelSleepTime();
    Listbox* ListboxSuspendedApps();
    Label* Label1();
    BevelButton* BevelButtonAddSuspendedApps();
    BevelButton* BevelButtonDeleteSuspendedApps();
    CheckBox* CheckBoxAllowScreenDimming();
    Timer* TimerSleep();
    CheckBox* CheckBoxLockScreen();

    // --- control handlers ---
    void BevelButtonClearNeverSleep_Action();
    bool NeverFadeSpot_MouseDown(RadioButton& button, int x, int y);
    bool fadespot_MouseDown(RadioButton& button, int x, int y);
    void BevelButtonClearSleepNow_Action();
    void Activeradiobutton_Open();
    void Activeradiobutton_Action();
    void inactiveradiobutton_Action();
    void CheckboxEnableIdleTimer_Open();
    void TimerMain_Action();
    void ListboxSuspendedApps_Change();
    void ListboxSuspendedApps_Open();
    void BevelButtonAddSuspendedApps_Action();
    void BevelButtonDeleteSuspendedApps_Action();
    void CheckBoxAllowScreenDimming_Action();
    void CheckBoxAllowScreenDimming_Open();
    void TimerSleep_Action();
    void CheckBoxLockScreen_Action();
    void CheckBoxLockScreen_Open();

    // --- window events and menu ---
    void AddMenuHandlers() override;
    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;
    void Event_Deactivate() override;
    void Event_MouseMove(int x, int y) override;
    void Event_EnableMenuItems() override;
    void Event_Activate() override;
    bool FileClose_Action();

    // --- methods ---
    void savePreferenceChanges();
    std::int32_t checkCursorMovement();
    std::int32_t locateCursor();
    void main();
    void refreshSuspendedBox();
    void refreshAddSuspendedButton();
    std::vector<std::string> getProcessNames();
    std::int32_t CheckSuspendedApps();
    void doDontSleep(std::int32_t mode);
    void updateDockMenu();

private:
    // Whether the features behind the two option boxes are available here.
    static bool screenDimmingAvailable();
    static bool lockDesktopAvailable();
    // Switches an option box off and disabled and stores false for it.
    static void withdrawOption(CheckBox& box, bool& field, const std::string& key);
    // Turns on the radio button of a saved corner code in one corner group. A
    // code without a button (only a damaged settings file holds one) selects
    // none and reads as -1 from then on.
    void showSavedCorner(RadioButton* (WindowPreferences::*group)(int), std::int32_t& code);
    // The eleven panel controls that "Enabled" and "Disabled" switch, in order.
    std::vector<Control*> panelControls();
    // The close box and File > Close: save, then hide in place of closing.
    void saveAndHide();
    // Keeps the machine awake as the options say: mode 5 with screen dimming
    // allowed, else user-activity reports.
    void keepAwakeAsConfigured();
};
