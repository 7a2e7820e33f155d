// The suspended-applications list: its text form, the Add menu of running
// processes, Add and Delete, and the frontmost test of each pass.

#include <vector>

#include "tests/monitor/MonitorFixture.h"

namespace {

// Copies the rows in order, from 0 to ListCount() - 1, so one vector comparison checks the whole
// list box. An empty list box gives an empty vector.
std::vector<std::string> rowsOf(const Listbox& list) {
    std::vector<std::string> rows;
    for (int i = 0; i < list.ListCount(); ++i) rows.push_back(list.List(i));
    return rows;
}

// The same for the rows of the Add button's menu, so the offered process names compare in order
// with duplicates kept.
std::vector<std::string> rowsOf(const BevelButton& button) {
    std::vector<std::string> rows;
    for (int i = 0; i < button.ListCount(); ++i) rows.push_back(button.List(i));
    return rows;
}

class ListTest : public MonitorTest {
protected:
    // The text is stored before start() so the program reads it as it opens. An empty text stores
    // nothing, so the key starts absent rather than empty; the Empty cases rely on that reading as
    // "".
    void startWithList(const std::string& list) {
        if (!list.empty()) program.storeSettings({{"suspendedApps", list}});
        start();
    }
    // Each accessor dereferences the pointer the window returns at the moment of the call, so
    // start() must have run first.
    Listbox& list() { return *window().ListboxSuspendedApps(); }
    BevelButton& addButton() { return *window().BevelButtonAddSuspendedApps(); }
    BevelButton& deleteButton() { return *window().BevelButtonDeleteSuspendedApps(); }
    // Brings the main window to the front again, as the user would.
    void reactivate() {
        // Deactivation comes first: it saves, and the activation that follows builds the Add menu
        // again from the running processes, as the Add menu tests below check.
        window().deactivate();
        window().activate();
    }
    // The Add menu offers `name` alone.
    void offer(const std::string& name) {
        // With one running process the menu has exactly one row, so chooseMenuRow(0) in the Add
        // test always picks `name`.
        fake().processes.setRunning({name});
        reactivate();  // saves, and rebuilds the menu
    }
};

// --- the text form in the list box ---

// Each name is followed by the separator; a list edited by hand (or written
// by other software) may lack the last one, and its last name is an entry all
// the same. Whatever the text, a save writes it back as it was read.
struct TextFormCase {
    const char* name;
    // The stored setting read at startup, and the exact text a save must write back.
    const char* text;
    // The list box rows expected from `text`, in order.
    std::vector<std::string> rows;
};

// A missing final separator still ends an entry: "Mail<|>Preview" shows two rows, and a save
// writes it back without adding the separator. Blanks and commas are part of a name, not
// separators.
const TextFormCase kTextForms[] = {
    {"Empty", "", {}},
    {"OneEntry", "Mail<|>", {"Mail"}},
    {"TwoEntries", "Mail<|>Preview<|>", {"Mail", "Preview"}},
    {"NoSeparatorAtTheEnd", "Mail<|>Preview", {"Mail", "Preview"}},
    {"OneNameWithoutSeparator", "Preview", {"Preview"}},
    {"NamesWithBlanksAndCommas", "Acme, Inc<|>Quick Look<|>", {"Acme, Inc", "Quick Look"}},
};

class TextFormTest : public ListTest, public ::testing::WithParamInterface<TextFormCase> {};

TEST_P(TextFormTest, TheListBoxShowsEveryEntryAndASaveKeepsTheText) {
    startWithList(GetParam().text);
    // The app field holds the text as read, unchanged.
    EXPECT_EQ(app().suspendedApps, GetParam().text);
    EXPECT_EQ(rowsOf(list()), GetParam().rows);
    // Any mouse movement over the window saves.
    window().moveMouse(2, 2);  // saves
    // value_or("") covers the Empty case, where the key may be absent from the file both before
    // and after the save.
    EXPECT_EQ(fileSetting("suspendedApps").value_or(""), GetParam().text);
}

// The lambda names each instance after its case, so a failure reports, for example,
// Cases/TextFormTest.TheListBoxShowsEveryEntryAndASaveKeepsTheText/TwoEntries.
INSTANTIATE_TEST_SUITE_P(Cases, TextFormTest, ::testing::ValuesIn(kTextForms),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the Add menu ---

TEST_F(ListTest, TheAddMenuOffersTheRunningProcessesLessTheSeventeenExcludedNames) {
    // The first seventeen names are the excluded ones; the last seven must all survive. "MyDock"
    // and "Dock Helper" contain the excluded "Dock" yet stay, so exclusion compares whole names.
    // Both "Mail" rows stay, so duplicates are kept, and the order is the running order.
    fake().processes.setRunning({"loginwindow", "Dock", "SystemUIServer", "mdworker", "mdworker32",
                                 "SecurityAgent", "LCCengine", "System Events", "iTunesHelper",
                                 "UserNotificationCenter", "storeagent", "store_helper", "Quick Look Helper",
                                 "sLCCengine", "TCCengine", "iTunes Helper", "Safari Web Content", "Finder",
                                 "Slumbrix", "MyDock", "Dock Helper", "Mail", "Mail", "Comma, Inc."});
    // Setting the processes before start() lets the opening activation build the menu from them.
    startWithList("");
    EXPECT_EQ(rowsOf(addButton()), (std::vector<std::string>{"Finder", "Slumbrix", "MyDock", "Dock Helper", "Mail",
                                                             "Mail", "Comma, Inc."}));
    // -1 means no row is chosen after the menu is built.
    EXPECT_EQ(addButton().MenuValue(), -1);
}

TEST_F(ListTest, TheAddMenuIsRebuiltOnEachActivationOnly) {
    fake().processes.setRunning({"Finder"});
    startWithList("");
    fake().processes.setRunning({"Finder", "Keynote"});
    // Four passes with Keynote running leave the menu as it was built at start, so passes never
    // rebuild it.
    passes(4);
    EXPECT_EQ(rowsOf(addButton()), (std::vector<std::string>{"Finder"}));
    reactivate();
    EXPECT_EQ(rowsOf(addButton()), (std::vector<std::string>{"Finder", "Keynote"}));
    // With nothing running, the next activation empties the menu.
    fake().processes.setRunning({});
    reactivate();
    EXPECT_EQ(addButton().ListCount(), 0);
}

// --- Add and Delete ---

struct AddCase {
    const char* name;
    const char* before;
    const char* chosen;
    // The whole expected text after Add; it equals `before` when the choice is refused or is
    // already an entry.
    const char* after;
};

// Add appends the chosen name and a separator, unless the name is already a whole entry. Parts of
// entries don't count: "Edit" added to "EditPro<|>" gives "EditPro<|>Edit<|>". A name holding the
// separator is refused. A last entry without a separator gets one before the new name
// ("Mail<|>Preview" plus "Notes" gives "Mail<|>Preview<|>Notes<|>"), but choosing that last entry
// itself leaves the text untouched.
const AddCase kAdds[] = {
    {"IntoTheEmptyList", "", "Mail", "Mail<|>"},
    {"AtTheEnd", "Mail<|>", "Preview", "Mail<|>Preview<|>"},
    {"AlreadyListed", "Mail<|>", "Mail", "Mail<|>"},
    {"AlreadyListedAmongOthers", "Notes<|>Mail<|>Preview<|>", "Mail", "Notes<|>Mail<|>Preview<|>"},
    {"ContainedInAListedName", "EditPro<|>", "Edit", "EditPro<|>Edit<|>"},
    {"StartOfAListedName", "Mailplane<|>", "Mail", "Mailplane<|>Mail<|>"},
    {"ContainingAListedName", "Edit<|>", "EditPro", "Edit<|>EditPro<|>"},
    {"SpanningTwoListedNames", "Mail<|>Preview<|>", "l<|>P", "Mail<|>Preview<|>"},
    {"HoldingTheSeparator", "Mail<|>", "A<|>B", "Mail<|>"},
    {"TheSeparatorAlone", "", "<|>", ""},
    {"WithAComma", "Mail<|>", "Acme, Inc", "Mail<|>Acme, Inc<|>"},
    {"AfterANameWithoutSeparator", "Mail<|>Preview", "Notes", "Mail<|>Preview<|>Notes<|>"},
    {"AfterTheOnlyNameWithoutSeparator", "Preview", "Notes", "Preview<|>Notes<|>"},
    {"AfterAShortNameWithoutSeparator", "Ed", "Notes", "Ed<|>Notes<|>"},
    {"TheNameWithoutSeparatorItself", "Mail<|>Preview", "Preview", "Mail<|>Preview"},
    {"EndOfTheNameWithoutSeparator", "Mail<|>Preview", "view", "Mail<|>Preview<|>view<|>"},
};

class AddTest : public ListTest, public ::testing::WithParamInterface<AddCase> {};

TEST_P(AddTest, AddAppendsAChosenNameThatIsNotAnEntryYet) {
    const AddCase& c = GetParam();
    startWithList(c.before);
    // offer() reactivates the window, which saves. The file snapshot below is taken after that
    // save, so it can show that Add itself writes nothing.
    offer(c.chosen);
    const auto fileBefore = fileSetting("suspendedApps");
    const std::vector<std::string> rowsBefore = rowsOf(list());
    addButton().chooseMenuRow(0);
    EXPECT_EQ(app().suspendedApps, c.after);
    std::vector<std::string> rows = rowsBefore;
    // The expected rows are the old rows plus the chosen name exactly when the text changed. Each
    // changing case in kAdds appends one name.
    if (std::string(c.before) != c.after) rows.push_back(c.chosen);
    EXPECT_EQ(rowsOf(list()), rows);
    // The menu returns to no chosen row after the choice.
    EXPECT_EQ(addButton().MenuValue(), -1);
    // Add changes only the app field; the file keeps the old text until the next save.
    EXPECT_EQ(fileSetting("suspendedApps"), fileBefore);  // until the next save
    window().moveMouse(2, 2);
    EXPECT_EQ(fileSetting("suspendedApps"), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, AddTest, ::testing::ValuesIn(kAdds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, AddWithNoRowChosenChangesNothing) {
    fake().processes.setRunning({"Mail"});
    startWithList("");
    // A click on the button with no row chosen leaves MenuValue at -1, and Add then changes
    // nothing.
    addButton().click();  // a click without choosing a row
    EXPECT_EQ(app().suspendedApps, "");
    EXPECT_EQ(list().ListCount(), 0);
}

struct DeleteCase {
    const char* name;
    const char* before;
    // Index of the row selected before Delete.
    int row;
    const char* after;
    std::vector<std::string> rows;
};

// Delete removes the entry at the selected row. It does not remove the first matching text:
// deleting row 0 of "Edit<|>TextEdit<|>" leaves "TextEdit<|>" whole. Of two equal entries only the
// selected one goes: row 2 of "Mail<|>Notes<|>Mail<|>" leaves "Mail<|>Notes<|>". Deleting the last
// name, which has no separator, keeps the separator of the name before it: "Mail<|>Preview", row
// 1, gives "Mail<|>".
const DeleteCase kDeletes[] = {
    {"TheOnlyEntry", "Mail<|>", 0, "", {}},
    {"FirstOfTwoWhereTheOtherEndsWithIt", "Edit<|>TextEdit<|>", 0, "TextEdit<|>", {"TextEdit"}},
    {"LastWhereTheOtherEndsWithIt", "TextEdit<|>Edit<|>", 1, "TextEdit<|>", {"TextEdit"}},
    {"AfterAnEntryThatEndsWithIt", "TextEdit<|>Mail<|>Edit<|>", 2, "TextEdit<|>Mail<|>", {"TextEdit", "Mail"}},
    {"FromTheMiddle", "A<|>B<|>C<|>", 1, "A<|>C<|>", {"A", "C"}},
    {"TheSecondOfTwoEqualEntries", "Mail<|>Mail<|>Notes<|>", 1, "Mail<|>Notes<|>", {"Mail", "Notes"}},
    {"TheLaterOfTwoEqualEntries", "Mail<|>Notes<|>Mail<|>", 2, "Mail<|>Notes<|>", {"Mail", "Notes"}},
    {"TheEarlierOfTwoEqualEntries", "Mail<|>Notes<|>Mail<|>", 0, "Notes<|>Mail<|>", {"Notes", "Mail"}},
    {"BeforeANameWithoutSeparator", "Mail<|>Preview", 0, "Preview", {"Preview"}},
    {"TheNameWithoutSeparator", "Mail<|>Preview", 1, "Mail<|>", {"Mail"}},
    {"TheOnlyNameWithoutSeparator", "Preview", 0, "", {}},
    {"AmongOthersBeforeANameWithoutSeparator", "A<|>B<|>C", 1, "A<|>C", {"A", "C"}},
};

class DeleteTest : public ListTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, DeleteRemovesExactlyTheSelectedEntry) {
    const DeleteCase& c = GetParam();
    startWithList(c.before);
    // Delete is disabled until a row is selected.
    EXPECT_FALSE(deleteButton().Enabled());
    list().selectRow(c.row);
    EXPECT_TRUE(deleteButton().Enabled());
    deleteButton().click();
    EXPECT_EQ(app().suspendedApps, c.after);
    EXPECT_EQ(rowsOf(list()), c.rows);
    // After Delete no row is selected, so the button is disabled again.
    EXPECT_FALSE(deleteButton().Enabled());
    // Deactivation saves, so the file must hold the new text at once.
    window().deactivate();
    EXPECT_EQ(fileSetting("suspendedApps"), c.after);
    // A restart reads the saved text back, so the rows must parse the same from the file.
    program.stop();
    start();
    EXPECT_EQ(rowsOf(list()), c.rows) << "after a restart";
}

INSTANTIATE_TEST_SUITE_P(Cases, DeleteTest, ::testing::ValuesIn(kDeletes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListTest, DeleteWithNoRowSelectedChangesNothingAndTheButtonFollowsTheSelection) {
    startWithList("Mail<|>Notes<|>");
    list().selectRow(1);
    EXPECT_TRUE(deleteButton().Enabled());
    // -1 clears the selection.
    list().selectRow(-1);
    EXPECT_FALSE(deleteButton().Enabled());
    // The handler is called directly, not through click(), so it is shown to change nothing on its
    // own when no row is selected.
    window().BevelButtonDeleteSuspendedApps_Action();
    EXPECT_EQ(app().suspendedApps, "Mail<|>Notes<|>");
    EXPECT_EQ(list().ListCount(), 2);
}

// --- the frontmost test ---

struct FrontCase {
    const char* name;
    const char* list;
    // std::nullopt means no process is in front.
    std::optional<std::string> front;
    // Put in the status label before the check. Whether ScreenSaverEngine counts depends on this
    // text.
    const char* statusText;
    // The value CheckSuspendedApps must return: 1 when the front process counts as listed, else 0.
    std::int32_t result;
};

// A front process counts only when it equals a whole entry, case included: "Edit" against
// "EditPro<|>" and "Mail" against "mail<|>" both give 0. ScreenSaverEngine also counts when it is
// not listed, but only while the status reads "CPU Sleep is inactive.". An empty list or no front
// process gives 0.
const FrontCase kFronts[] = {
    {"EmptyList", "", "Mail", "CPU Sleep in 3.00 minutes.", 0},
    {"NoProcessInFront", "Mail<|>", std::nullopt, "CPU Sleep in 3.00 minutes.", 0},
    {"Listed", "Mail<|>Preview<|>", "Preview", "CPU Sleep in 3.00 minutes.", 1},
    {"ListedWithoutSeparator", "Mail<|>Preview", "Preview", "CPU Sleep in 3.00 minutes.", 1},
    {"PartOfAListedName", "EditPro<|>", "Edit", "CPU Sleep in 3.00 minutes.", 0},
    {"EndOfAListedName", "UXTerm<|>", "XTerm", "CPU Sleep in 3.00 minutes.", 0},
    {"OneLetterOfAListedName", "UXTerm<|>", "e", "CPU Sleep in 3.00 minutes.", 0},
    {"TheSeparator", "UXTerm<|>", "<|>", "CPU Sleep in 3.00 minutes.", 0},
    {"SpanningTwoEntries", "Mail<|>Preview<|>", "l<|>P", "CPU Sleep in 3.00 minutes.", 0},
    {"ListedAmongOthers", "Notes<|>UXTerm<|>Mail<|>", "UXTerm", "CPU Sleep in 3.00 minutes.", 1},
    {"CaseCounts", "mail<|>", "Mail", "CPU Sleep in 3.00 minutes.", 0},
    {"ScreenSaverWhileInactive", "", "ScreenSaverEngine", "CPU Sleep is inactive.", 1},
    {"ScreenSaverOtherwise", "", "ScreenSaverEngine", "CPU Sleep is disabled.", 0},
    {"ScreenSaverListed", "ScreenSaverEngine<|>", "ScreenSaverEngine", "CPU Sleep in 3.00 minutes.", 1},
};

class FrontTest : public ListTest, public ::testing::WithParamInterface<FrontCase> {};

TEST_P(FrontTest, CheckSuspendedAppsTellsWhetherTheFrontProcessCountsAsListed) {
    const FrontCase& c = GetParam();
    startWithList(c.list);
    fake().processes.setFrontmost(c.front);
    // No pass runs between setting the label and the call, so the check sees exactly the case's
    // status text.
    window().LabelSleepTime()->setText(c.statusText);
    EXPECT_EQ(window().CheckSuspendedApps(), c.result);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrontTest, ::testing::ValuesIn(kFronts),
                         [](const auto& info) { return std::string(info.param.name); });

// With screen dimming allowed, a window whose name is only a piece of a
// listed name holds no inhibitor; the listed one itself does.
TEST_F(ListTest, OnlyAListedNameItselfHoldsTheInhibitor) {
    program.storeSettings({{"screenDimActive", "true"}});
    startWithList("UXTerm<|>");
    // Each piece of "UXTerm<|>" gets three passes in front. None may start a background command or
    // set sleepInactive.
    for (const char* front : {"XTerm", "e", "<|>", "Term<|>"}) {
        fake().processes.setFrontmost(std::string(front));
        passes(3);
        // The fake shell's count of running background commands stands for the inhibitor being
        // held.
        EXPECT_EQ(fake().shell.runningBackgroundCount(), 0u) << front;
        EXPECT_EQ(app().sleepInactive, 0) << front;
    }
    // The exact listed name holds the inhibitor after a single pass.
    fake().processes.setFrontmost("UXTerm");
    passes();
    EXPECT_EQ(fake().shell.runningBackgroundCount(), 1u);
    EXPECT_EQ(app().sleepInactive, 1);
}

TEST_F(ListTest, AListedApplicationInFrontKeepsAwakeAndTheScreenSaverDoesNotEndIt) {
    startWithList("Keynote<|>");
    fake().processes.setFrontmost("Keynote");
    passes();
    EXPECT_EQ(status(), StatusText::kInactive);
    EXPECT_EQ(app().sleepInactive, 1);
    // ScreenSaverEngine is not listed here, but the status already reads inactive, so it counts as
    // listed (as in the ScreenSaverWhileInactive case) and keeps the state.
    fake().processes.setFrontmost("ScreenSaverEngine");
    passes(3);
    EXPECT_EQ(status(), StatusText::kInactive);
    EXPECT_EQ(app().sleepInactive, 1);
    // Only an unlisted front process ends the suspension.
    fake().processes.setFrontmost("Finder");
    passes();
    EXPECT_EQ(app().sleepInactive, 0);
    EXPECT_NE(status(), StatusText::kInactive);
}

}  // namespace
