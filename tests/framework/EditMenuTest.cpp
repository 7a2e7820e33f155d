/*
 * Checks the Edit menu commands against the test window's digits-only field. The fixture builds a
 * bar with six named edit items, installs it on the application and focuses the field.
 * `enabledEditItems` reruns `prepareMenus` before reading each item's Enabled flag, so every read
 * reflects the current focus and undo state. `shown` renders the text with the selection in
 * brackets or the caret as "|", which lets every case state its result as one string.
 * Parameterized suites cover each command, one-level undo, keys typed over a selection and
 * selections in multi-byte text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/framework/TestWindow.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Sets both the build order of the menu and the order `enabledEditItems` reports in, so
// comparisons with `kServedWithoutUndo` depend on it.
const char* const kEditItems[] = {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

// The test window's digits-only field "Hours", focused, under an Edit menu
// with the six items the framework serves.
class EditMenuTest : public FrameworkTest {
protected:
    EditMenuTest() {
        auto edit = std::make_unique<MenuItem>();
        edit->setName("EditMenu");
        for (const char* name : kEditItems) {
            auto item = std::make_unique<MenuItem>();
            item->setName(name);
            item->setText(name);
            edit->Append(std::move(item));
        }
        bar.Append(std::move(edit));
        app.setMenuBar(&bar);
        field = testWindow()->field;
        field->focus();
    }
    bool enabled(const std::string& name) { return bar.find(name)->Enabled(); }
    // `prepareMenus` must run first. Without it the Enabled flags would still hold the previous
    // round's answers.
    std::vector<std::string> enabledEditItems() {
        app.prepareMenus();
        std::vector<std::string> names;
        for (const char* name : kEditItems) {
            if (enabled(name)) names.emplace_back(name);
        }
        return names;
    }
    // The field's text and selection as "12[34]5", the caret as "|".
    std::string shown() const {
        std::string text = field->Text();
        const int start = field->SelStart(), length = field->SelLength();
        if (length == 0) return text.insert(start, "|");
        // The closing bracket is inserted first so that `start` still points at the right place:
        // "12345" with start 1 and length 3 becomes "1234]5", then "1[234]5".
        return text.insert(start + length, "]").insert(start, "[");
    }

    MenuBar bar;
    TextField* field = nullptr;
};

const std::vector<std::string> kServedWithoutUndo = {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};

// The items are served only while the front window's focused field is enabled and visible. With no
// focus, `chooseMenuItem` answers false. Another window in front also disables them. Reactivating
// the test window restores them without refocusing, because the window kept its focused field.
TEST_F(EditMenuTest, TheItemsAreServedForTheFrontWindowsFocusedUsableField) {
    EXPECT_EQ(enabledEditItems(), kServedWithoutUndo) << "nothing to undo yet";

    field->setEnabled(false);
    EXPECT_TRUE(enabledEditItems().empty()) << "disabled";
    field->setEnabled(true);
    field->setVisible(false);
    EXPECT_TRUE(enabledEditItems().empty()) << "hidden";
    field->setVisible(true);

    testWindow()->clearFocus();
    EXPECT_TRUE(enabledEditItems().empty()) << "the focus went to another control";
    EXPECT_FALSE(app.chooseMenuItem("EditSelectAll"));
    field->focus();

    windowInstance<OtherWindow>();
    EXPECT_TRUE(enabledEditItems().empty()) << "another window in front";
    testWindow()->activate();
    EXPECT_EQ(enabledEditItems(), kServedWithoutUndo) << "the window kept its focused field";
}

// `focus` on a disabled field is ignored and `focusedTextField` stays null. Once the field is
// enabled again, the same call takes.
TEST_F(EditMenuTest, AnUnusableFieldCannotTakeTheFocus) {
    testWindow()->clearFocus();
    field->setEnabled(false);
    field->focus();
    EXPECT_EQ(testWindow()->focusedTextField(), nullptr);
    field->setEnabled(true);
    field->focus();
    EXPECT_EQ(testWindow()->focusedTextField(), field);
}

struct EditCase {
    const char* name;
    int selStart, selLength;  // in "12345"
    const char* item;
    std::string clipboard;  // before
    std::string shown;      // after, as EditMenuTest::shown
    std::string clipboardAfter;
};

// Makes test output name the case instead of dumping the struct's bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class EditItems : public EditMenuTest, public ::testing::WithParamInterface<EditCase> {};

// Each case starts from "12345" with its own selection and clipboard. `take` empties the log
// first, so the final check sees only what the menu command raised.
TEST_P(EditItems, ActOnTheFocusedField) {
    const EditCase& c = GetParam();
    field->setText("12345");
    field->select(c.selStart, c.selLength);
    fake.desktop.setClipboardText(c.clipboard);
    take();
    EXPECT_TRUE(app.chooseMenuItem(c.item));
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(fake.desktop.clipboardText(), c.clipboardAfter);
    EXPECT_THAT(take(), Not(Contains(HasSubstr("Action")))) << "no button was pressed";
}

// Paste sends the clipboard through the key filter. With "7h8" over "234", only 7 and 8 go in,
// giving "178|5". When every character is refused, the text and selection stay as they were. Copy,
// Cut and Clear with an empty selection change nothing.
INSTANTIATE_TEST_SUITE_P(
    Edit, EditItems,
    ::testing::Values(
        EditCase{"CopyPutsTheSelectionOnTheClipboard", 1, 3, "EditCopy", "old", "1[234]5", "234"},
        EditCase{"CopyWithoutASelectionLeavesTheClipboard", 2, 0, "EditCopy", "old", "12|345", "old"},
        EditCase{"CutCopiesThenDeletesTheSelection", 1, 3, "EditCut", "old", "1|5", "234"},
        EditCase{"CutWithoutASelectionDoesNothing", 2, 0, "EditCut", "old", "12|345", "old"},
        EditCase{"PasteReplacesTheSelectionThroughTheKeyFilter", 1, 3, "EditPaste", "7h8", "178|5", "7h8"},
        EditCase{"PasteInsertsAtTheCaret", 2, 0, "EditPaste", "90", "1290|345", "90"},
        EditCase{"PasteLeavesOutControlCharacters", 5, 0, "EditPaste", "6\r7\b\x1b", "1234567|", "6\r7\b\x1b"},
        EditCase{"PasteOfRefusedCharactersOnlyChangesNothing", 1, 3, "EditPaste", "a.b", "1[234]5", "a.b"},
        EditCase{"DeleteRemovesTheSelection", 1, 3, "EditClear", "old", "1|5", "old"},
        EditCase{"DeleteWithoutASelectionDoesNothing", 2, 0, "EditClear", "old", "12|345", "old"},
        EditCase{"SelectAllSelectsTheWholeText", 2, 0, "EditSelectAll", "old", "[12345]", "old"}),
    [](const auto& info) { return std::string(info.param.name); });

struct UndoCase {
    const char* name;
    std::function<void(Application&, TextField&)> change;
    std::string changed;  // the field after the change, as EditMenuTest::shown
};

void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class Undo : public EditMenuTest, public ::testing::WithParamInterface<UndoCase> {};

// Every case starts from "12345" with "234" selected and "9" on the clipboard. After the change,
// one Undo restores "1[234]5" and disables Undo again.
TEST_P(Undo, RestoresTheTextAndSelectionBeforeTheLastChange) {
    field->setText("12345");
    field->select(1, 3);
    fake.desktop.setClipboardText("9");
    GetParam().change(app, *field);
    EXPECT_EQ(shown(), GetParam().changed);
    EXPECT_THAT(enabledEditItems(), Contains("EditUndo"));
    EXPECT_TRUE(app.chooseMenuItem("EditUndo"));
    EXPECT_EQ(shown(), "1[234]5");
    EXPECT_THAT(enabledEditItems(), Not(Contains("EditUndo"))) << "one level";
}

// Records a failure, rather than stopping the case, if the item could not be chosen.
void choose(Application& app, const char* item) { EXPECT_TRUE(app.chooseMenuItem(item)); }

INSTANTIATE_TEST_SUITE_P(
    Edit, Undo,
    ::testing::Values(UndoCase{"Typing", [](Application&, TextField& f) { f.typeKey("7"); }, "17|5"},
                      UndoCase{"Backspace", [](Application&, TextField& f) { f.typeKey(TextField::kBackspace); }, "1|5"},
                      UndoCase{"Cut", [](Application& a, TextField&) { choose(a, "EditCut"); }, "1|5"},
                      UndoCase{"PasteAsOneChange", [](Application& a, TextField&) { choose(a, "EditPaste"); }, "19|5"},
                      UndoCase{"Delete", [](Application& a, TextField&) { choose(a, "EditClear"); }, "1|5"},
                      UndoCase{"OnlyTheLastChange",
                               [](Application& a, TextField& f) {
                                   // Typing 8 over the selection gives "18|5" and is the last
                                   // change to the text. The refused key, Select All and Copy
                                   // alter only the selection and clipboard, so after them the
                                   // field shows "[185]" and Undo still returns to "1[234]5".
                                   f.typeKey("8");
                                   f.select(0, 0);
                                   f.typeKey("a");  // refused: no change to undo
                                   choose(a, "EditSelectAll");
                                   choose(a, "EditCopy");  // selection and clipboard only
                               },
                               "[185]"}),
    [](const auto& info) { return std::string(info.param.name); });

// `setText` clears the undo history and puts the caret at the end. Choosing Undo then answers
// false and leaves the text as "12".
TEST_F(EditMenuTest, TextSetFromCodeHasNothingToUndoAndPutsTheCaretAtTheEnd) {
    field->typeKey("4");
    field->setText("12");
    EXPECT_EQ(shown(), "12|");
    EXPECT_FALSE(field->canUndo());
    EXPECT_FALSE(app.chooseMenuItem("EditUndo"));
    EXPECT_EQ(field->Text(), "12");
}

struct SelectionKeyCase {
    const char* name;
    int selStart, selLength;  // in "12345"
    std::string key;
    std::string shown;  // after, as EditMenuTest::shown
};

void PrintTo(const SelectionKeyCase& c, std::ostream* os) { *os << c.name; }

class KeysOnASelection : public EditMenuTest, public ::testing::WithParamInterface<SelectionKeyCase> {};

// Each key acts on "12345" under the case's selection: a digit replaces the selection or goes in
// at the caret, and a refused key keeps the selection.
TEST_P(KeysOnASelection, ReplaceItOrActAtTheCaret) {
    field->setText("12345");
    field->select(GetParam().selStart, GetParam().selLength);
    field->typeKey(GetParam().key);
    EXPECT_EQ(shown(), GetParam().shown);
}

// Backspace removes the selection when there is one, otherwise the one character before the caret,
// and does nothing with the caret at 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeysOnASelection,
    ::testing::Values(SelectionKeyCase{"ADigitReplacesTheSelection", 1, 3, "7", "17|5"},
                      SelectionKeyCase{"ADigitIsInsertedAtTheCaret", 2, 0, "7", "127|345"},
                      SelectionKeyCase{"ARefusedKeyKeepsTheSelection", 1, 3, "x", "1[234]5"},
                      SelectionKeyCase{"BackspaceDeletesTheSelection", 1, 3, TextField::kBackspace, "1|5"},
                      SelectionKeyCase{"BackspaceDeletesTheCharacterBeforeTheCaret", 2, 0, TextField::kBackspace, "1|345"},
                      SelectionKeyCase{"BackspaceAtTheStartDoesNothing", 0, 0, TextField::kBackspace, "|12345"}),
    [](const auto& info) { return std::string(info.param.name); });

// Positions count characters, not bytes. After `setText` the caret is at 3, the end. `select(1,
// 10)` is clipped to characters 1 to 3. `select(-4, 1)` starts at 0 and selects the two-byte first
// character, and Backspace at caret 1 removes both of its bytes. With two characters left,
// `select(7, -2)` gives start 2 and length 0.
TEST_F(EditMenuTest, SelectionsStayWithinTheTextAndCountCharacters) {
    field->setText("\xc3\xa9" "5\xc3\xbc");  // "é5ü": five bytes, three characters
    EXPECT_EQ(field->SelStart(), 3);
    field->select(1, 10);
    EXPECT_EQ(field->SelText(), "5\xc3\xbc");
    EXPECT_TRUE(app.chooseMenuItem("EditCopy"));
    EXPECT_EQ(fake.desktop.clipboardText(), "5\xc3\xbc");
    field->select(-4, 1);
    EXPECT_EQ(field->SelText(), "\xc3\xa9");
    field->select(1, 0);
    field->typeKey(TextField::kBackspace);
    EXPECT_EQ(field->Text(), "5\xc3\xbc") << "the whole character before the caret";
    field->select(7, -2);
    EXPECT_EQ(field->SelStart(), 2);
    EXPECT_EQ(field->SelLength(), 0);
}

}  // namespace
