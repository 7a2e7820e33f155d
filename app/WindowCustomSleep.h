#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/Label.h"
#include "platform/framework/PushButton.h"
#include "platform/framework/TextField.h"
#include "platform/framework/Window.h"

// The custom-duration dialog: the user types a whole number of hours for
// which the machine is not to sleep.
class WindowCustomSleep : public Window {
public:
    static constexpr const char* kClassFullName = "WindowCustomSleep.WindowCustomSleep";
    std::string classFullName() const override { return kClassFullName; }

    // The open dialog, or a new one.
    static WindowCustomSleep* instance();

    // The most hours a custom suspension can last: the most whose seconds a
    // 32-bit signed integer holds (596523 hours, about 68 years).
    static constexpr std::int32_t kMaxHours = INT32_MAX / 3600;
    // The hours typed into the field, as OK reads them: the text's leading
    // whole number (leading zeros do not matter), 0 when it holds none or a
    // negative one, kMaxHours for any larger number.
    static std::int32_t hoursFromText(const std::string& text);

    void Layout() override;
    void CreateControls() override;
    void CreateControls0();

    Label* Label1();
    TextField* TextField1();
    Label* Label2();
    PushButton* PushButton1();
    PushButton* PushButton2();

    // Lets digits and control keys through; true refuses the key.
    bool TextField1_KeyDown(TextField& field, const std::string& key);
    // OK: starts the custom suspension (none for 0 hours) and closes.
    void PushButton1_Action(PushButton& button);
    // Cancel: closes without a change.
    void PushButton2_Action(PushButton& button);
};
