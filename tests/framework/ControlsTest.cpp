/*
 * Checks the framework's controls on the shared `TestWindow`, whose handlers append entries such
 * as "Test:Check.Action" to the fixture's log. `take()` returns the entries gathered since the
 * last call and clears them, so each test calls it once to discard setup noise. Setters called
 * from code change state silently. Simulated user actions (`click`, `typeKey`, `selectRow`,
 * `chooseRow`, `chooseMenuRow`, `mouseEnter`) raise events, and they act only on usable controls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/TestWindow.h"

using ::testing::ElementsAre;

namespace {

// Reads the four radio buttons in the group by index 0 to 3, so a whole group state can be
// compared in one expectation.
std::vector<bool> corners(const TestWindow& w) {
    return {w.corner(0)->Value(), w.corner(1)->Value(), w.corner(2)->Value(), w.corner(3)->Value()};
}

}  // namespace

// The setters leave the check box on, yet nothing is logged. The click then toggles it off and
// raises Action. Clicking "off" turns it on and raises Action as well.
TEST_F(FrameworkTest, SettingValueFromCodeRaisesNoActionButAClickDoes) {
    TestWindow* w = testWindow();
    take();
    w->check->setValue(true);
    w->on->setValue(true);
    w->corner(2)->setValue(true);
    EXPECT_THAT(take(), ElementsAre());

    w->check->click();
    w->off->click();
    EXPECT_THAT(take(), ElementsAre("Test:Check.Action", "Test:Off.Action"));
    EXPECT_FALSE(w->check->Value());
    EXPECT_TRUE(w->off->Value());
}

// Setting corner 1 and then corner 3 by code leaves only corner 3 on. The top-level "on" button is
// untouched because exclusion stays within one container. Clicking "off" later turns "on" off but
// leaves corner 0 alone.
TEST_F(FrameworkTest, RadioButtonsExcludeEachOtherWithinTheirContainerOnly) {
    TestWindow* w = testWindow();
    w->on->setValue(true);
    w->corner(1)->setValue(true);
    w->corner(3)->setValue(true);  // by code
    EXPECT_EQ(corners(*w), (std::vector<bool>{false, false, false, true}));
    EXPECT_TRUE(w->on->Value()) << "a top-level button is in another container";

    w->corner(0)->click();  // by click
    EXPECT_EQ(corners(*w), (std::vector<bool>{true, false, false, false}));
    w->off->click();
    EXPECT_FALSE(w->on->Value());
    EXPECT_TRUE(w->off->Value());
    EXPECT_TRUE(w->corner(0)->Value());
}

// A click on a button that is off raises MouseDown, then Action, and leaves the button on.
TEST_F(FrameworkTest, ARadioClickRaisesMouseDownFirstAndTogglesOnlyAsTheHandlerSays) {
    TestWindow* w = testWindow();
    take();
    w->corner(1)->click();
    EXPECT_THAT(take(), ElementsAre("Test:Corner1.MouseDown", "Test:Corner1.Action"));
    EXPECT_TRUE(w->corner(1)->Value());

    // On when the click began: the handler turned it off and it stays off, without Action.
    w->corner(1)->click();
    EXPECT_THAT(take(), ElementsAre("Test:Corner1.MouseDown"));
    EXPECT_EQ(corners(*w), (std::vector<bool>{false, false, false, false}));

    // A MouseDown answering true takes the click.
    w->corner(2)->onMouseDown = [](int, int) { return true; };
    w->corner(2)->click();
    EXPECT_FALSE(w->corner(2)->Value());
    // The log is empty because the replacement handler writes nothing and no Action follows a
    // taken click.
    EXPECT_THAT(take(), ElementsAre());
}

// Disabling the group makes its child radio unusable even though the child's own enabled flag was
// never touched. Every user action on a disabled control is ignored and logs nothing. Re-enabling
// the group lets the same click work again.
TEST_F(FrameworkTest, UserActionsActOnlyOnUsableControls) {
    TestWindow* w = testWindow();
    take();
    w->group->setEnabled(false);
    w->corner(0)->click();
    EXPECT_FALSE(w->corner(0)->usable());
    EXPECT_FALSE(w->corner(0)->Value());

    w->check->setEnabled(false);
    w->check->click();
    w->okButton->setEnabled(false);
    w->okButton->click();
    w->field->setEnabled(false);
    w->field->typeKey("5");
    w->list->AddRow("a");
    w->list->setEnabled(false);
    w->list->selectRow(0);
    w->bevel->setEnabled(false);
    w->bevel->chooseMenuRow(0);
    w->label->setEnabled(false);
    w->label->mouseEnter();
    EXPECT_THAT(take(), ElementsAre());
    EXPECT_FALSE(w->check->Value());
    EXPECT_EQ(w->field->Text(), "");
    EXPECT_EQ(w->list->ListIndex(), -1);

    w->group->setEnabled(true);
    w->corner(0)->click();
    EXPECT_TRUE(w->corner(0)->Value());
}

// Change carries the new index and is raised only when the index moves by selection. Removing row
// 0 shifts the selection from 1 to 0 without Change. Removing the selected row clears it, giving
// Change -1, an empty `Text` and `SelCount` 0, and leaves the third name alone at row 0.
TEST_F(FrameworkTest, ListboxRaisesChangeWhenTheSelectionChanges) {
    TestWindow* w = testWindow();
    for (const char* name : {"Finder", "Mail", "Safari"}) w->list->AddRow(name);
    take();
    w->list->selectRow(1);
    EXPECT_EQ(w->list->Text(), "Mail");
    EXPECT_EQ(w->list->SelCount(), 1);
    w->list->selectRow(1);  // no change
    w->list->RemoveRow(0);  // the selection moves with its row: no change
    EXPECT_EQ(w->list->ListIndex(), 0);
    w->list->RemoveRow(0);  // the selected row goes
    EXPECT_THAT(take(), ElementsAre("Test:List.Change 1", "Test:List.Change -1"));
    EXPECT_EQ(w->list->SelCount(), 0);
    EXPECT_EQ(w->list->Text(), "");
    EXPECT_EQ(w->list->List(0), "Safari");
}

// Choosing row 1 sets `MenuValue` to 1 and raises Action with that row. Row -1, a dismissal, and
// row 5 raise nothing and leave the value. `setMenuValue` and `DeleteAllRows` from code log
// nothing, and `List` past the end answers empty.
TEST_F(FrameworkTest, BevelButtonDropDownRowsSetMenuValueAndRaiseAction) {
    TestWindow* w = testWindow();
    take();
    w->bevel->chooseMenuRow(1);
    w->bevel->chooseMenuRow(-1);  // dismissed without a choice
    w->bevel->chooseMenuRow(5);
    EXPECT_THAT(take(), ElementsAre("Test:Add.Action 1"));
    EXPECT_EQ(w->bevel->List(w->bevel->MenuValue()), "Mail");
    w->bevel->setMenuValue(-1);
    w->bevel->DeleteAllRows();
    EXPECT_EQ(w->bevel->ListCount(), 0);
    EXPECT_EQ(w->bevel->List(0), "");
    EXPECT_THAT(take(), ElementsAre());
}

// `setListIndex` from code is silent. `chooseRow(1)` raises Change with the row, and
// `chooseRow(7)` raises nothing. Deleting all rows resets `ListIndex` to -1.
TEST_F(FrameworkTest, PopupMenuChoiceRaisesChangeButCodeDoesNot) {
    TestWindow* w = testWindow();
    take();
    w->choice->setListIndex(0);
    w->choice->chooseRow(1);
    w->choice->chooseRow(7);
    EXPECT_THAT(take(), ElementsAre("Test:Choice.Change 1"));
    EXPECT_EQ(w->choice->List(w->choice->ListIndex()), "Shut Down");
    w->choice->DeleteAllRows();
    EXPECT_EQ(w->choice->ListIndex(), -1);
}

TEST_F(FrameworkTest, LabelReportsThePointerEntering) {
    testWindow()->label->mouseEnter();
    EXPECT_EQ(log.back(), "Test:Status.MouseEnter");
}

// One typing scenario: the keys typed into the field starting from "1", the text expected
// afterwards, and the logged entries other than the field's KeyDown.
struct KeyCase {
    const char* name;
    std::vector<std::string> keys;
    std::string text;
    std::vector<std::string> actions;
};

class TextFieldKeys : public FrameworkTest, public ::testing::WithParamInterface<KeyCase> {};

// Every key logs "Test:Hours.KeyDown" whether or not the filter accepts it, so those entries are
// dropped before comparing. Digits are appended, other printable keys are refused, and Return,
// Enter and Escape leave the text and click the default or cancel button.
TEST_P(TextFieldKeys, TypingGoesThroughTheKeyFilter) {
    TestWindow* w = testWindow();
    w->field->setText("1");
    take();
    for (const std::string& key : GetParam().keys) w->field->typeKey(key);
    EXPECT_EQ(w->field->Text(), GetParam().text);
    EventLog actions;
    for (const std::string& entry : take()) {
        if (entry != "Test:Hours.KeyDown") actions.push_back(entry);
    }
    EXPECT_EQ(actions, GetParam().actions);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TextFieldKeys,
    ::testing::Values(KeyCase{"DigitsAppend", {"2", "5"}, "125", {}},
                      KeyCase{"FilterRefusesLetters", {"a", "5", " "}, "15", {}},
                      KeyCase{"BackspaceDeletesTheLastCharacter", {"2", TextField::kBackspace}, "1", {}},
                      KeyCase{"ReturnClicksTheDefaultButton", {TextField::kReturn}, "1", {"Test:OK.Action"}},
                      KeyCase{"EnterClicksTheDefaultButton", {TextField::kEnter}, "1", {"Test:OK.Action"}},
                      KeyCase{"EscapeClicksTheCancelButton", {TextField::kEscape}, "1", {"Test:Cancel.Action"}},
                      KeyCase{"OtherControlKeysDoNothing", {TextField::kTab, TextField::kForwardDelete}, "1", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// With the default button disabled, Return still logs the field's KeyDown but no button Action
// follows.
TEST_F(FrameworkTest, ReturnDoesNothingWhenTheDefaultButtonIsNotUsable) {
    TestWindow* w = testWindow();
    w->okButton->setEnabled(false);
    take();
    w->field->typeKey(TextField::kReturn);
    EXPECT_THAT(take(), ElementsAre("Test:Hours.KeyDown"));
}

// `findControl` needs the name, the index and the type to all match. Index 4 lies past the four
// corners and gives null, and the Label named Status is not found when asked for as a CheckBox.
TEST_F(FrameworkTest, ControlsAreFoundByNameIndexAndKind) {
    TestWindow* w = testWindow();
    EXPECT_EQ(w->findControl<RadioButton>("Corner", 2), w->corner(2));
    EXPECT_EQ(w->findControl<RadioButton>("Corner", 4), nullptr);
    EXPECT_EQ(w->findControl<CheckBox>("Status"), nullptr) << "another kind";
    EXPECT_EQ(w->findControl<Label>("Status"), w->label);
    EXPECT_EQ(w->corner(2)->Parent(), w->group);
    EXPECT_STREQ(w->canvas->kind(), "Canvas");
}
