/*
 * Tests the dialog that suspends sleep for a typed number of hours. `fromSleepMenu` runs each
 * test's body inside the modal loop the Sleep menu command starts, and checks that the command
 * returns only after the window closes. The tests cover the layout, the key filter on the hours
 * field, paste and the Edit menu, Return and Escape, and what OK does for empty, zero and
 * oversized entries. Hours whose seconds would pass 32 bits are held at the largest count that
 * fits. Opening from the Dock gives a non-modal window, and the Sleep menu makes that same window
 * modal.
 */
#include <gtest/gtest.h>

#include <functional>

#include "app/WindowCustomSleep.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Each test starts with the program running and the main window open, as `ProgramTest` provides.
class WindowCustomSleepTest : public ProgramTest {
protected:
    // "Custom..." from the Sleep menu: the command waits for the modal
    // window, so `whileUp` works the window inside it and closes it.
    void fromSleepMenu(const std::function<void(WindowCustomSleep&)>& whileUp) {
        // Set only when the modal hook runs, so a window that opened without a modal loop fails
        // the check below.
        bool ran = false;
        // The hook runs while the menu command is blocked in its modal loop; `whileUp` must close
        // the window, or the loop never hands back.
        program.fake.loop.whileModal([&] {
            ran = true;
            auto* window = program.openWindow<WindowCustomSleep>();
            ASSERT_NE(window, nullptr);
            whileUp(*window);
        });
        EXPECT_FALSE(app().chooseMenuItem("SleepCustom"));
        EXPECT_TRUE(ran) << "the window was not shown modally";
        // Checked after the command returns, to prove it waited until the window closed.
        EXPECT_FALSE(isOpen()) << "the command returned while its window was open";
    }
    bool isOpen() const { return program.openWindow<WindowCustomSleep>() != nullptr; }
    // Keys are sent one at a time so the field's filter judges every character separately.
    void type(WindowCustomSleep& window, const std::string& keys) {
        for (char key : keys) window.TextField1()->typeKey(std::string(1, key));
    }
};

}  // namespace

TEST_F(WindowCustomSleepTest, LayoutIsTheSmallMovableModalDialog) {
    fromSleepMenu([](WindowCustomSleep& w) {
        EXPECT_EQ(w.Title(), "");
        EXPECT_EQ(w.Width(), 304);
        EXPECT_EQ(w.Height(), 85);
        EXPECT_EQ(w.MinWidth(), 64);
        EXPECT_EQ(w.MinHeight(), 64);
        EXPECT_EQ(w.MaxWidth(), 32000);
        EXPECT_EQ(w.MaxHeight(), 32000);
        EXPECT_EQ(w.FrameKind(), Window::Frame::MovableModal);
        EXPECT_TRUE(w.CloseButton());
        EXPECT_TRUE(w.MinimizeButton());
        EXPECT_FALSE(w.MaximizeButton());
        EXPECT_TRUE(w.Resizeable());

        struct Expected {
            const char* name;
            const char* kind;
            int left, top, width, height, tabIndex;
            const char* helpTag;
        };
        // Tab indexes run 0 to 4 in this listing order, so tabbing goes label, field, label, OK,
        // Cancel.
        const Expected controls[] = {
            {"Label1", "Label", 20, 14, 80, 20, 0, ""},
            {"TextField1", "TextField", 112, 13, 80, 22, 1, "Use this box to suspend sleep for a custom number of hours."},
            {"Label2", "Label", 204, 13, 80, 20, 2, ""},
            {"PushButton1", "PushButton", 204, 45, 80, 20, 3, "Click this button to set your changes and close this window."},
            {"PushButton2", "PushButton", 112, 45, 80, 20, 4, "Click this button to close this window with no changes."},
        };
        ASSERT_EQ(w.controls().size(), std::size(controls));
        for (std::size_t i = 0; i < std::size(controls); ++i) {
            const Control& c = *w.controls()[i];
            const Expected& e = controls[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(c.Name(), e.name);
            EXPECT_STREQ(c.kind(), e.kind);
            EXPECT_EQ((std::array{c.Left(), c.Top(), c.Width(), c.Height()}), (std::array{e.left, e.top, e.width, e.height}));
            EXPECT_EQ(c.TabIndex(), e.tabIndex);
            EXPECT_EQ(c.HelpTag(), e.helpTag);
            EXPECT_TRUE(c.Enabled());
            EXPECT_TRUE(c.Visible());
            EXPECT_EQ(c.TextFont(), "System");
        }
        EXPECT_EQ(w.Label1()->Text(), "Sleep for ");
        EXPECT_EQ(w.Label1()->TextAlign(), Label::Align::Right);
        EXPECT_EQ(w.Label2()->Text(), "hours.");
        EXPECT_EQ(w.Label2()->TextAlign(), Label::Align::Left);
        EXPECT_EQ(w.TextField1()->Text(), "");
        EXPECT_EQ(w.PushButton1()->Caption(), "OK");
        EXPECT_TRUE(w.PushButton1()->Default());
        EXPECT_EQ(w.PushButton2()->Caption(), "Cancel");
        EXPECT_TRUE(w.PushButton2()->Cancel());
        // Cancel closes the window so the modal loop started by the menu command can end.
        w.PushButton2()->click();
    });
}

TEST_F(WindowCustomSleepTest, OnlyDigitsAndControlKeysReachTheField) {
    fromSleepMenu([&](WindowCustomSleep& w) {
        // The dot is dropped, so "1.5" leaves "15".
        type(w, "1.5");
        EXPECT_EQ(w.TextField1()->Text(), "15");
        // Minus, space, letters, punctuation, a two-byte accented letter and forward delete are
        // all refused; backspace, tried later, is the control key that gets through.
        for (const std::string key : {"-", " ", "a", "Z", ".", "+", "\xc3\xa9", TextField::kForwardDelete}) {
            w.TextField1()->typeKey(key);
            EXPECT_EQ(w.TextField1()->Text(), "15") << "key " << key;
        }
        // Zeros are accepted after earlier digits, and twelve digits are kept without any length
        // limit.
        type(w, "0987654321");
        EXPECT_EQ(w.TextField1()->Text(), "150987654321");
        w.TextField1()->typeKey(TextField::kBackspace);
        EXPECT_EQ(w.TextField1()->Text(), "15098765432");
        EXPECT_EQ(app().disableSleepMode, 0) << "typing changes nothing until OK";
        w.PushButton2()->click();
    });
}

// Paste, Select All, Cut and Undo act on the field only once it has focus; the clipboard's "7h" is
// filtered down to "7", and Undo brings back the cut "7".
TEST_F(WindowCustomSleepTest, PastedTextPassesTheKeyFilterAndTheEditMenuActsOnTheFocusedField) {
    fromSleepMenu([&](WindowCustomSleep& w) {
        program.fake.desktop.setClipboardText("7h");
        EXPECT_FALSE(app().chooseMenuItem("EditPaste")) << "the field has no focus yet";
        w.TextField1()->focus();
        ASSERT_TRUE(app().chooseMenuItem("EditPaste"));
        EXPECT_EQ(w.TextField1()->Text(), "7");
        ASSERT_TRUE(app().chooseMenuItem("EditSelectAll"));
        ASSERT_TRUE(app().chooseMenuItem("EditCut"));
        EXPECT_EQ(program.fake.desktop.clipboardText(), "7");
        EXPECT_EQ(w.TextField1()->Text(), "");
        ASSERT_TRUE(app().chooseMenuItem("EditUndo"));
        w.PushButton1()->click();
    });
    // The 7 hours restored by Undo give a deadline 25200 seconds after now, under mode 9.
    EXPECT_EQ(app().disableSleepMode, 9);
    EXPECT_DOUBLE_EQ(app().disableSleepTime, program.now() + 7 * 3600.0);
}

// Return reaches the default OK button and Escape the Cancel button, so neither key needs a click.
TEST_F(WindowCustomSleepTest, ReturnReachesOkAndEscapeReachesCancel) {
    fromSleepMenu([&](WindowCustomSleep& w) {
        type(w, "3");
        w.TextField1()->typeKey(TextField::kReturn);
    });
    EXPECT_EQ(app().disableSleepMode, 9);

    fromSleepMenu([&](WindowCustomSleep& again) {
        EXPECT_EQ(again.TextField1()->Text(), "") << "a new window starts empty";
        type(again, "5");
        again.TextField1()->typeKey(TextField::kEscape);
    });
    // The deadline is still the one set by the first window's 3 hours, showing Escape applied
    // nothing.
    EXPECT_DOUBLE_EQ(app().disableSleepTime, program.now() + 3 * 3600.0) << "Cancel changed nothing";
}

// `seconds` is the expected gap between now and the deadline when `startsSuspension` holds.
struct OkCase {
    const char* name;
    const char* typed;
    bool startsSuspension;
    double seconds;
};

// Kept at namespace scope because `OkCase` stores only a pointer, so the string must outlive the
// test parameters.
const std::string kFourHundredNines(400, '9');

void PrintTo(const OkCase& c, std::ostream* os) { *os << c.name; }

class OkTest : public WindowCustomSleepTest, public ::testing::WithParamInterface<OkCase> {};

// A disabled-sleep suspension is started and then given mode 4 and a deadline 99 seconds ahead, so
// an OK with no hours has both to clear.
TEST_P(OkTest, OkStartsTheCustomSuspensionOrWithNoHoursOnlyClearsModeAndDeadline) {
    const OkCase& c = GetParam();
    ASSERT_TRUE(app().chooseMenuItem("SleepDisableSleep"));
    app().disableSleepMode = 4;  // something to clear
    app().disableSleepTime = program.now() + 99;
    fromSleepMenu([&](WindowCustomSleep& w) {
        type(w, c.typed);
        w.PushButton1()->click();
    });

    if (c.startsSuspension) {
        EXPECT_TRUE(program.enabledOn());
        EXPECT_FALSE(program.disabledOn());
        EXPECT_EQ(app().disableSleepMode, 9);
        EXPECT_DOUBLE_EQ(app().disableSleepTime, program.now() + c.seconds);
        EXPECT_GT(app().disableSleepTime, program.now());
    } else {
        // An OK with no hours clears the mode and the deadline but leaves the radio buttons as the
        // earlier command set them.
        EXPECT_FALSE(program.enabledOn()) << "the radio buttons keep their values";
        EXPECT_TRUE(program.disabledOn());
        EXPECT_EQ(app().disableSleepMode, 0);
        EXPECT_EQ(app().disableSleepTime, 0);
    }
}

// 596523 hours is 2147482800 seconds, under the 32-bit limit of 2147483647; 596524 hours would be
// 2147486400, so it and every larger entry, including 4294967297, which would wrap to 1 under
// truncation, stop at 596523 hours.
INSTANTIATE_TEST_SUITE_P(
    Entries, OkTest,
    ::testing::Values(OkCase{"Empty", "", false, 0}, OkCase{"Zero", "0", false, 0},
                      OkCase{"Zeros", "000", false, 0}, OkCase{"Seven", "7", true, 25200},
                      OkCase{"LeadingZeros", "007", true, 25200},
                      // The most hours whose seconds fit in 32 bits, and beyond: never
                      // wrapped, at most that many hours.
                      OkCase{"LargestThatFits", "596523", true, 596523 * 3600.0},
                      OkCase{"OneMore", "596524", true, 596523 * 3600.0},
                      OkCase{"Int32Max", "2147483647", true, 596523 * 3600.0},
                      OkCase{"Int32Wrap", "4294967297", true, 596523 * 3600.0},
                      OkCase{"TwentyDigits", "99999999999999999999", true, 596523 * 3600.0},
                      OkCase{"FourHundredDigits", kFourHundredNines.c_str(), true, 596523 * 3600.0}),
    [](const auto& info) { return std::string(info.param.name); });

// Text read this way keeps only a leading whole number: "1.9" gives 1, "8 hours" gives 8, a sign
// or letters first give 0, and a value too big for a double gives `kMaxHours`.
TEST(CustomHours, TextSetOtherwiseThanByTypingReadsAsWholeHoursFromZero) {
    const std::pair<std::string, std::int32_t> cases[] = {
        {"", 0}, {"12", 12}, {"1.9", 1}, {"-5", 0}, {"abc", 0}, {"8 hours", 8},
        {std::string(400, '9'), WindowCustomSleep::kMaxHours},  // beyond a double: infinite
    };
    for (const auto& [text, hours] : cases) EXPECT_EQ(WindowCustomSleep::hoursFromText(text), hours) << text;
}

// The 30-minute suspension's mode 2 and deadline must come through a cancelled custom entry
// unchanged.
TEST_F(WindowCustomSleepTest, CancelLeavesATimedSuspensionAsItWas) {
    ASSERT_TRUE(app().chooseMenuItem("SleepSuspendSleepfor30minutes"));
    const double deadline = app().disableSleepTime;
    fromSleepMenu([&](WindowCustomSleep& w) {
        type(w, "12");
        w.PushButton2()->click();
    });
    EXPECT_EQ(app().disableSleepMode, 2);
    EXPECT_EQ(app().disableSleepTime, deadline);
    EXPECT_TRUE(program.enabledOn());
}

TEST_F(WindowCustomSleepTest, ModalFromTheSleepMenuAndOneWindowWhicheverOpensIt) {
    fromSleepMenu([&](WindowCustomSleep& fromMenu) {
        EXPECT_TRUE(fromMenu.isModal());
        EXPECT_TRUE(fromMenu.isActive());
        // While the menu's modal window is up, the Dock command must find and return that same
        // window, not open a second one.
        program.fake.appEvents.requestDockMenu();
        ASSERT_TRUE(program.fake.appEvents.chooseCommand("SlpC"));
        EXPECT_EQ(program.openWindow<WindowCustomSleep>(), &fromMenu);
        fromMenu.PushButton2()->click();
    });

    ASSERT_TRUE(program.fake.appEvents.chooseCommand("SlpC"));
    Window* fromDock = program.openWindow<WindowCustomSleep>();
    ASSERT_NE(fromDock, nullptr);
    // Opened from the Dock alone the window is not modal; the Sleep menu then makes that same
    // window modal.
    EXPECT_FALSE(fromDock->isModal());
    fromSleepMenu([&](WindowCustomSleep& w) {
        EXPECT_EQ(&w, fromDock);
        EXPECT_TRUE(w.isModal());
        w.PushButton2()->click();
    });
}

TEST_F(WindowCustomSleepTest, TheCustomSuspensionRunsUntilItsDeadline) {
    fromSleepMenu([&](WindowCustomSleep& w) {
        type(w, "1");
        w.PushButton1()->click();
    });
    // 3599 seconds into a one-hour suspension it still holds; 2 more seconds pass the 3600-second
    // deadline and the mode drops to 0.
    program.advance(3599'000);
    EXPECT_EQ(app().disableSleepMode, 9);
    program.advance(2'000);
    EXPECT_EQ(app().disableSleepMode, 0);
}
