/*
 * Builds the custom-sleep dialog and turns the hours typed into it into a suspension.
 * CreateControls0 adds the controls under fixed names, and each accessor finds its control again
 * by the same name. The field's key filter and both buttons' actions are lambdas that capture this
 * and the control. On OK, hoursFromText reads the field: 0 clears the App's suspension mode and
 * time, and any other count goes to SleepCommands::suspendSleep as seconds together with the
 * current time. Both buttons then close the window.
 */
#include "app/WindowCustomSleep.h"

#include <algorithm>

#include "app/App.h"
#include "app/SleepCommands.h"
#include "platform/framework/Date.h"
#include "platform/framework/Text.h"
#include "platform/framework/WindowInstance.h"

WindowCustomSleep* WindowCustomSleep::instance() { return windowInstance<WindowCustomSleep>(); }

void WindowCustomSleep::Layout() {
    setTitle("");
    setWidth(304);
    setHeight(85);
    setMinSize(64, 64);
    setMaxSize(32000, 32000);
    setFrame(Frame::MovableModal);
    setCloseButton(true);
    setMinimizeButton(true);
    setMaximizeButton(false);
    setResizeable(true);
    setVisible(true);
}

void WindowCustomSleep::CreateControls() { CreateControls0(); }

void WindowCustomSleep::CreateControls0() {
    Label* label1 = addControl<Label>("Label1");
    label1->setBounds(20, 14, 80, 20);
    label1->setTabIndex(0);
    label1->setText("Sleep for ");
    label1->setTextAlign(Label::Align::Right);

    TextField* field = addControl<TextField>("TextField1");
    field->setBounds(112, 13, 80, 22);
    field->setTabIndex(1);
    field->setHelpTag("Use this box to suspend sleep for a custom number of hours.");
    field->onKeyDown = [this, field](const std::string& key) { return TextField1_KeyDown(*field, key); };

    Label* label2 = addControl<Label>("Label2");
    label2->setBounds(204, 13, 80, 20);
    label2->setTabIndex(2);
    label2->setText("hours.");
    label2->setTextAlign(Label::Align::Left);

    PushButton* ok = addControl<PushButton>("PushButton1");
    ok->setBounds(204, 45, 80, 20);
    ok->setTabIndex(3);
    ok->setCaption("OK");
    ok->setDefault(true);
    ok->setHelpTag("Click this button to set your changes and close this window.");
    ok->onAction = [this, ok] { PushButton1_Action(*ok); };

    PushButton* cancel = addControl<PushButton>("PushButton2");
    cancel->setBounds(112, 45, 80, 20);
    cancel->setTabIndex(4);
    cancel->setCaption("Cancel");
    cancel->setCancel(true);
    cancel->setHelpTag("Click this button to close this window with no changes.");
    cancel->onAction = [this, cancel] { PushButton2_Action(*cancel); };
}

Label* WindowCustomSleep::Label1() { return findControl<Label>("Label1"); }
TextField* WindowCustomSleep::TextField1() { return findControl<TextField>("TextField1"); }
Label* WindowCustomSleep::Label2() { return findControl<Label>("Label2"); }
PushButton* WindowCustomSleep::PushButton1() { return findControl<PushButton>("PushButton1"); }
PushButton* WindowCustomSleep::PushButton2() { return findControl<PushButton>("PushButton2"); }

bool WindowCustomSleep::TextField1_KeyDown(TextField&, const std::string& key) {
    // An empty key reads as code 0, so it passes through like every control key below 32.
    unsigned char code = key.empty() ? 0 : static_cast<unsigned char>(key[0]);
    if (code < 32) return false;
    // InStr gives 0 when the key is not among the digits, and that refuses it. For example, "a"
    // gives 0 and is refused, while "7" is found and is let through.
    return InStr("1234567890", key) == 0;
}

std::int32_t WindowCustomSleep::hoursFromText(const std::string& text) {
    // The leading whole number, read digit by digit so that no length of
    // digits can overflow: it stops growing at kMaxHours.
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string::npos) return 0;
    bool negative = false;
    // The sign is consumed either way. With '-' the digits are still read, but the result is
    // discarded.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    std::int32_t hours = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // The arithmetic is done in 64 bits, and hours never exceeds kMaxHours. So hours * 10 + 9
        // cannot overflow. For example, twelve nines clamp to 596523 at every step from the
        // seventh digit on.
        hours = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{hours} * 10 + (text[i] - '0'), kMaxHours));
    }
    return negative ? 0 : hours;
}

void WindowCustomSleep::PushButton1_Action(PushButton&) {
    // The time is taken before parsing and is handed to suspendSleep as the suspension's start.
    double now = Date().TotalSeconds();
    std::int32_t hours = hoursFromText(TextField1()->Text());
    // An empty field, a field with no digits, or a negative number all land here and end any
    // suspension rather than starting one.
    if (hours == 0) {
        App& app = *App::instance();
        app.disableSleepMode = SleepCommands::kModeNone;
        app.disableSleepTime = 0;
    } else {
        // For example, 2 hours become 7200.0 seconds. Even kMaxHours gives 2147482800 seconds,
        // which is within a 32-bit signed integer.
        SleepCommands::suspendSleep({SleepCommands::kModeCustom, hours * 3600.0}, now);
    }
    Close();
}

void WindowCustomSleep::PushButton2_Action(PushButton&) { Close(); }
