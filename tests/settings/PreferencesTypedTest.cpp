/*
 * Exercises the typed accessors that PreferencesItem builds on its string entries: colors,
 * doubles, folder paths, window bounds, and the rows, cells and selections of Listbox and
 * PopupMenu controls. The fixture opens the store over a FakeFiles service in its constructor, and
 * reopened() writes the file and returns a second store read back from it, so round-trip checks
 * pass through the file as well as memory. Controls are added to and owned by a PlainWindow. A
 * list box or pop-up menu spreads over several keys that share a prefix; the damaged-count cases
 * check that reading such keys stays bounded by the entries the store holds, and that storing over
 * them removes the old keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/fake/FakeFiles.h"
#include "platform/framework/Listbox.h"
#include "platform/framework/PopupMenu.h"
#include "platform/framework/Window.h"
#include "settings/PreferencesItem.h"

namespace {

// A concrete Window for tests; the one override gives it a class name.
class PlainWindow : public Window {
public:
    std::string classFullName() const override { return "PlainWindow.PlainWindow"; }
};

class PreferencesTypedTest : public ::testing::Test {
protected:
    PreferencesTypedTest() { store_.initApplicationSupportPrefFile("Slumbrix"); }

    // The names of the named entries, in order.
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        // Starts at 1 to skip the store's placeholder entry.
        for (std::size_t i = 1; i < store_.prefNames.size(); ++i)
            if (!store_.prefNames[i].empty())
                names.push_back(store_.prefNames[i]);
        return names;
    }
    // The store as the next start sees it.
    PreferencesItem reopened() {
        // Writing first means the second store reads the entries as they are now, not the file as
        // the constructor left it.
        store_.WritePrefFile();
        PreferencesItem again(files_);
        again.initApplicationSupportPrefFile("Slumbrix");
        return again;
    }

    FakeFiles files_;
    // Declared after files_, so the store is built over a file service that already exists:
    // members are initialized in declaration order.
    PreferencesItem store_{files_};
    PlainWindow window_;
};

// DeletePref removes every entry with that name, not just the first, and a name that is not
// present changes nothing.
TEST_F(PreferencesTypedTest, DeletePrefRemovesEveryEntryOfTheNameAndKeepsTheOthersInOrder) {
    for (const char* name : {"a", "x", "x", "b", "x"}) {
        store_.prefNames.push_back(name);
        store_.prefItems.push_back("v");
    }
    store_.DeletePref("x");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
    store_.DeletePref("absent");
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b"}));
}

// Colors are kept as "r,g,b" text; on reading, missing components become 0 and each one is clamped
// to 0..255, so "7" gives 7,0,0 and "300,-5,12" gives 255,0,12.
TEST_F(PreferencesTypedTest, ColorTextReadBackAndMalformedOrOutOfRangeComponents) {
    const Color fallback{1, 2, 3};
    EXPECT_EQ(store_.GetPrefColor("c", fallback), fallback);
    store_.SetPrefColor("c", Color{255, 0, 128});
    EXPECT_EQ(store_.GetPrefString("c", ""), "255,0,128");
    EXPECT_EQ(reopened().GetPrefColor("c", fallback), (Color{255, 0, 128}));
    store_.SetPrefString("c", "7");
    EXPECT_EQ(store_.GetPrefColor("c", fallback), (Color{7, 0, 0}));
    store_.SetPrefString("c", "300,-5,12");
    EXPECT_EQ(store_.GetPrefColor("c", fallback), (Color{255, 0, 12}));
}

// Each value, from near the bottom of the double range to near its top, must come back equal after
// a write and reopen; the stored text is printed when a check fails.
TEST_F(PreferencesTypedTest, DoublesSurviveStoringExactly) {
    EXPECT_EQ(store_.GetPrefDouble("d", 0.1), 0.1);
    for (double value : {0.1, -2.5e-300, 1e300, 123456.789, -0.0, 3.0}) {
        store_.SetPrefDouble("d", value);
        EXPECT_EQ(reopened().GetPrefDouble("d", 7), value) << store_.GetPrefString("d", "");
    }
}

// A stored path comes back as given even when nothing exists there; storing none deletes the entry
// so the default returns, while a stored empty text reads as no folder whatever the default.
TEST_F(PreferencesTypedTest, FolderItemStoresAbsolutePathAndNoneRemovesIt) {
    const std::string path = files_.preferencesFolder();
    EXPECT_EQ(store_.getPrefFolderItem("f", std::nullopt), std::nullopt);
    EXPECT_EQ(store_.getPrefFolderItem("f", path), path);
    store_.SetPrefFolderItem("f", path + "/gone");
    EXPECT_EQ(reopened().getPrefFolderItem("f", std::nullopt), path + "/gone");
    store_.SetPrefFolderItem("f", std::nullopt);
    EXPECT_EQ(names(), std::vector<std::string>{});
    EXPECT_EQ(store_.getPrefFolderItem("f", path), path);
    store_.SetPrefString("f", "");
    EXPECT_EQ(store_.getPrefFolderItem("f", path), std::nullopt);
}

// Bounds are kept as left,top,width,height; an absent key leaves the window as it was, a short
// list fills the missing numbers with 0, and storing a null window deletes the key.
TEST_F(PreferencesTypedTest, WindowBounds) {
    window_.setLeft(10);
    window_.setTop(20);
    window_.setWidth(300);
    window_.setHeight(400);
    store_.GetPrefWindow("w", window_);  // absent: bounds stay
    EXPECT_EQ(window_.Width(), 300);
    store_.SetPrefWindow("w", &window_);
    EXPECT_EQ(store_.GetPrefString("w", ""), "10,20,300,400");

    PlainWindow other;
    reopened().GetPrefWindow("w", other);
    EXPECT_EQ((std::vector<int>{other.Left(), other.Top(), other.Width(), other.Height()}),
              (std::vector<int>{10, 20, 300, 400}));

    store_.SetPrefString("w", "5,6");
    store_.GetPrefWindow("w", other);
    EXPECT_EQ((std::vector<int>{other.Left(), other.Top(), other.Width(), other.Height()}),
              (std::vector<int>{5, 6, 0, 0}));

    store_.SetPrefWindow("w", nullptr);
    EXPECT_EQ(names(), std::vector<std::string>{});
}

// The keys come in a fixed order: row count, column count, column widths, one key per cell by row
// and then column, and one per selected row only, so row 0 gets no Sel key.
TEST_F(PreferencesTypedTest, ListboxRoundTripWithItsKeys) {
    Listbox& list = *window_.addControl<Listbox>("List");
    list.setColumnCount(3);
    list.setColumnWidths("50,60,*");
    for (int r = 0; r < 2; ++r) {
        list.AddRow("");
        for (int c = 0; c < 3; ++c)
            list.setCell(r, c, "r" + std::to_string(r) + "c" + std::to_string(c));
    }
    list.setSelected(1, true);
    store_.SetPrefListbox("L", list);
    EXPECT_EQ(names(), (std::vector<std::string>{"L NRows", "L NCols", "L CWidths", "L Cell(0,0)", "L Cell(0,1)",
                                                 "L Cell(0,2)", "L Cell(1,0)", "L Cell(1,1)", "L Cell(1,2)",
                                                 "L Sel 1"}));

    Listbox& restored = *window_.addControl<Listbox>("Restored");
    // The restored list box matches the stored one's rows, columns, widths, cells and selection.
    reopened().GetPrefListbox("L", restored);
    ASSERT_EQ(restored.ListCount(), 2);
    EXPECT_EQ(restored.ColumnCount(), 3);
    EXPECT_EQ(restored.ColumnWidths(), "50,60,*");
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(restored.Cell(r, c), list.Cell(r, c));
    EXPECT_FALSE(restored.Selected(0));
    EXPECT_TRUE(restored.Selected(1));
}

// Storing again after shrinking to one row and one column drops the keys of the removed cells and
// of the old selection, and the unrelated entry set first keeps its place ahead of them.
TEST_F(PreferencesTypedTest, ListboxStoredAgainAfterShrinkingLosesTheOldKeys) {
    Listbox& list = *window_.addControl<Listbox>("List");
    list.setColumnCount(2);
    for (int r = 0; r < 3; ++r)
        list.AddRow("row");
    list.setSelected(2, true);
    store_.SetPrefString("other", "kept");
    store_.SetPrefListbox("L", list);
    list.RemoveRow(2);
    list.RemoveRow(1);
    list.setColumnCount(1);
    store_.SetPrefListbox("L", list);
    EXPECT_EQ(names(), (std::vector<std::string>{"other", "L NRows", "L NCols", "L CWidths", "L Cell(0,0)"}));
}

// A pop-up menu is kept as its item count, one key per item and its selected index.
TEST_F(PreferencesTypedTest, PopupMenuRoundTrip) {
    PopupMenu& popup = *window_.addControl<PopupMenu>("Popup");
    for (const char* row : {"one", "two", "three"})
        popup.AddRow(row);
    popup.setListIndex(2);
    store_.SetPrefPopupMenu("P", popup);
    EXPECT_EQ(names(), (std::vector<std::string>{"P Items", "P Item 0", "P Item 1", "P Item 2", "P Selection"}));

    PopupMenu& restored = *window_.addControl<PopupMenu>("Restored");
    reopened().GetPrefPopupmenu("P", restored);
    ASSERT_EQ(restored.ListCount(), 3);
    EXPECT_EQ((std::vector<std::string>{restored.List(0), restored.List(1), restored.List(2)}),
              (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(restored.ListIndex(), 2);

    // Storing fewer items removes the surplus Item keys instead of leaving them behind.
    popup.DeleteAllRows();
    popup.AddRow("only");
    store_.SetPrefPopupMenu("P", popup);
    EXPECT_EQ(names(), (std::vector<std::string>{"P Items", "P Item 0", "P Selection"}));
}

// Absent keys add no rows, and the pop-up menu keeps no selection, -1.
TEST_F(PreferencesTypedTest, AbsentControlKeysAddNoRows) {
    Listbox& list = *window_.addControl<Listbox>("List");
    PopupMenu& popup = *window_.addControl<PopupMenu>("Popup");
    store_.GetPrefListbox("none", list);
    store_.GetPrefPopupmenu("none", popup);
    EXPECT_EQ(list.ListCount(), 0);
    EXPECT_EQ(popup.ListCount(), 0);
    EXPECT_EQ(popup.ListIndex(), -1);
}

// Restoring appends the stored rows after those present, and the stored selection moves by the
// present row count: stored row 0 lands on row 1 in both controls, and the present row stays
// unselected.
TEST_F(PreferencesTypedTest, RestoringIntoFilledControlsAppendsTheStoredRowsWithTheirCellsAndSelection) {
    Listbox& list = *window_.addControl<Listbox>("List");
    list.AddRow("stored");
    list.setSelected(0, true);
    store_.SetPrefListbox("L", list);
    PopupMenu& popup = *window_.addControl<PopupMenu>("Popup");
    popup.AddRow("stored");
    popup.setListIndex(0);
    store_.SetPrefPopupMenu("P", popup);

    Listbox& filledList = *window_.addControl<Listbox>("FilledList");
    filledList.AddRow("present");
    store_.GetPrefListbox("L", filledList);
    ASSERT_EQ(filledList.ListCount(), 2);
    EXPECT_EQ(filledList.Cell(0, 0), "present");
    EXPECT_EQ(filledList.Cell(1, 0), "stored");
    EXPECT_FALSE(filledList.Selected(0));
    EXPECT_TRUE(filledList.Selected(1));

    PopupMenu& filledPopup = *window_.addControl<PopupMenu>("FilledPopup");
    filledPopup.AddRow("present");
    store_.GetPrefPopupmenu("P", filledPopup);
    ASSERT_EQ(filledPopup.ListCount(), 2);
    EXPECT_EQ(filledPopup.List(1), "stored");
    EXPECT_EQ(filledPopup.ListIndex(), 1);
}

// Damaged counts of a stored list box or pop-up menu: reading ends at once with
// no more rows (and cells) than the store holds entries, and storing again over
// them ends at once and leaves only the new keys. The store of an empty file
// holds one entry besides those a case stores, an empty one.
using Stored = std::vector<std::pair<std::string, std::string>>;

// One damaged list box: the keys stored, the first cell of each row read back, and the column
// count expected after reading.
struct DamagedListbox {
    const char* name;
    Stored stored;
    std::vector<std::string> firstCells;  // of each row read
    int columns;
};

// Lets the test framework print a case by its name.
void PrintTo(const DamagedListbox& c, std::ostream* os) { *os << c.name; }

class DamagedListboxTest : public PreferencesTypedTest, public ::testing::WithParamInterface<DamagedListbox> {};

// Reads into an empty list box, then stores a one-row list box over the damaged keys and checks
// that only its four keys remain.
TEST_P(DamagedListboxTest, ReadsAtMostTheRowsTheStoreHoldsAndStoresOverThem) {
    const DamagedListbox& c = GetParam();
    for (const auto& [key, value] : c.stored)
        store_.SetPrefString(key, value);

    Listbox& read = *window_.addControl<Listbox>("Read");
    store_.GetPrefListbox("L", read);
    std::vector<std::string> firstCells;
    for (int r = 0; r < read.ListCount(); ++r)
        firstCells.push_back(read.Cell(r, 0));
    EXPECT_EQ(firstCells, c.firstCells);
    EXPECT_EQ(read.ColumnCount(), c.columns);

    Listbox& list = *window_.addControl<Listbox>("List");
    list.AddRow("new");
    store_.SetPrefListbox("L", list);
    EXPECT_EQ(names(), (std::vector<std::string>{"L NRows", "L NCols", "L CWidths", "L Cell(0,0)"}));
}

// With the placeholder the store holds one entry more than a case stores: HugeRows holds four, so
// four one-column rows are read, "a" and three empty; HugeColumns also holds four, giving four
// columns; HugeRowsAndColumns holds five, giving five columns and one row; a negative row count
// reads no rows, and a negative column count leaves one column.
INSTANTIATE_TEST_SUITE_P(
    Counts, DamagedListboxTest,
    ::testing::Values(
        DamagedListbox{"HugeRows", {{"L NRows", "2147483647"}, {"L NCols", "1"}, {"L Cell(0,0)", "a"}}, {"a", "", "", ""}, 1},
        DamagedListbox{"HugeColumns", {{"L NRows", "1"}, {"L NCols", "2147483647"}, {"L Cell(0,0)", "a"}}, {"a"}, 4},
        DamagedListbox{"HugeRowsAndColumns",
                       {{"L NRows", "99999999999"}, {"L NCols", "99999999999"}, {"L Cell(0,0)", "a"}, {"L Sel 0", "true"}},
                       {"a"}, 5},
        DamagedListbox{"NegativeRows", {{"L NRows", "-2147483648"}, {"L NCols", "1"}}, {}, 1},
        DamagedListbox{"NegativeColumns", {{"L NRows", "1"}, {"L NCols", "-7"}}, {""}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// One damaged pop-up menu: the keys stored, every row after reading, and the expected selected
// index.
struct DamagedPopup {
    const char* name;
    Stored stored;
    std::vector<std::string> rows;  // after the one present row, "present"
    int listIndex;                  // the present row was selected
};

void PrintTo(const DamagedPopup& c, std::ostream* os) { *os << c.name; }

class DamagedPopupTest : public PreferencesTypedTest, public ::testing::WithParamInterface<DamagedPopup> {};

// Reads into a pop-up menu that already has "present" selected, then stores a one-row menu over
// the damaged keys and checks that only its three keys remain.
TEST_P(DamagedPopupTest, ReadsAtMostTheRowsTheStoreHoldsAndStoresOverThem) {
    const DamagedPopup& c = GetParam();
    for (const auto& [key, value] : c.stored)
        store_.SetPrefString(key, value);

    PopupMenu& read = *window_.addControl<PopupMenu>("Read");
    read.AddRow("present");
    read.setListIndex(0);
    store_.GetPrefPopupmenu("P", read);
    std::vector<std::string> rows;
    for (int i = 0; i < read.ListCount(); ++i)
        rows.push_back(read.List(i));
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(read.ListIndex(), c.listIndex);

    PopupMenu& popup = *window_.addControl<PopupMenu>("Popup");
    popup.AddRow("new");
    store_.SetPrefPopupMenu("P", popup);
    EXPECT_EQ(names(), (std::vector<std::string>{"P Items", "P Item 0", "P Selection"}));
}

// HugeItems holds three entries with the placeholder, so three rows are appended after "present":
// "a" and two empty ones. A selection past the rows leaves index 0 as it was, and a negative one
// clears it to -1.
INSTANTIATE_TEST_SUITE_P(
    Counts, DamagedPopupTest,
    ::testing::Values(
        DamagedPopup{"HugeItems", {{"P Items", "2147483647"}, {"P Item 0", "a"}}, {"present", "a", "", ""}, 0},
        DamagedPopup{"NegativeItems", {{"P Items", "-5"}}, {"present"}, 0},
        DamagedPopup{"SelectionBeyondTheRows",
                     {{"P Items", "1"}, {"P Item 0", "a"}, {"P Selection", "2147483647"}}, {"present", "a"}, 0},
        DamagedPopup{"NegativeSelection", {{"P Items", "1"}, {"P Item 0", "a"}, {"P Selection", "-9"}},
                     {"present", "a"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
