// The store's operations on windows, list boxes and pop-up menus.

#include <algorithm>

#include "platform/framework/Listbox.h"
#include "platform/framework/PopupMenu.h"
#include "platform/framework/Text.h"
#include "platform/framework/Window.h"
#include "settings/PreferencesItem.h"

namespace {

// Bounds as "left,top,width,height", for example "10,20,400,300"; GetPrefWindow reads the four
// fields back in that order.
std::string boundsText(const Window& window) {
    return Str(window.Left()) + "," + Str(window.Top()) + "," + Str(window.Width()) + "," + Str(window.Height());
}

// For list "Files", row 2 and column 1 this is "Files Cell(2,1)".
std::string cellKey(const std::string& name, int row, int column) {
    return name + " Cell(" + Str(row) + "," + Str(column) + ")";
}

std::string selectionKey(const std::string& name, int row) { return name + " Sel " + Str(row); }

std::string itemKey(const std::string& name, int row) { return name + " Item " + Str(row); }

}  // namespace

// A stored count is clamped so it never asks for more entries than the store holds. With
// entriesPerRow 0 or below, the divisor is 1. Example: 21 names and 4 entries per row give most =
// 20 / 4 = 5, so a stored 100 yields 5, and a stored -3 yields 0. An absent key yields the default
// unchanged, without clamping.
int PreferencesItem::storedCount(const std::string& key, int defaultValue, int entriesPerRow) const {
    if (!find(key))
        return defaultValue;
    const std::int32_t count = GetPrefNumber(key, defaultValue);
    const std::size_t most = (prefNames.size() - 1) / static_cast<std::size_t>(std::max(entriesPerRow, 1));
    return count <= 0 ? 0 : static_cast<int>(std::min(static_cast<std::size_t>(count), most));
}

void PreferencesItem::GetPrefWindow(const std::string& name, Window& window) const {
    // The window's present bounds are the default, so a missing entry puts back the bounds it
    // already has.
    const std::string text = GetPrefString(name, boundsText(window));
    window.setLeft(fieldOf(text, 1));
    window.setTop(fieldOf(text, 2));
    window.setWidth(fieldOf(text, 3));
    window.setHeight(fieldOf(text, 4));
}

void PreferencesItem::SetPrefWindow(const std::string& name, const Window* window) {
    if (window)
        SetPrefString(name, boundsText(*window));
    else
        DeletePref(name);
}

void PreferencesItem::SetPrefListbox(const std::string& name, const Listbox& listbox) {
    // Every old cell and selection has an entry of its own.
    const int oldColumns = storedCount(name + " NCols", 0);
    // Cell rows are bounded with the old column count as entries per row; with 0 columns the inner
    // loop deletes nothing.
    const int oldCellRows = storedCount(name + " NRows", 0, oldColumns);
    // Selections have one entry per row at most, so they get their own bound.
    const int oldRows = storedCount(name + " NRows", 0);
    DeletePref(name + " NRows");
    DeletePref(name + " NCols");
    DeletePref(name + " CWidths");
    for (int r = 0; r < oldCellRows; ++r)
        for (int c = 0; c < oldColumns; ++c)
            DeletePref(cellKey(name, r, c));
    for (int r = 0; r < oldRows; ++r)
        DeletePref(selectionKey(name, r));

    const int rows = listbox.ListCount();
    const int columns = listbox.ColumnCount();
    SetPrefNumber(name + " NRows", rows);
    SetPrefNumber(name + " NCols", columns);
    SetPrefString(name + " CWidths", listbox.ColumnWidths());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            SetPrefString(cellKey(name, r, c), listbox.Cell(r, c));
    // Only selected rows get an entry; a row without one reads back as not selected.
    for (int r = 0; r < rows; ++r)
        if (listbox.Selected(r))
            SetPrefBoolean(selectionKey(name, r), true);
}

void PreferencesItem::GetPrefListbox(const std::string& name, Listbox& listbox) const {
    // Without stored entries the list box keeps its own column count and adds as many rows as it
    // already has, each with empty cells.
    const int columns = storedCount(name + " NCols", listbox.ColumnCount());
    const int rows = storedCount(name + " NRows", listbox.ListCount(), columns);
    listbox.setColumnCount(columns);
    listbox.setColumnWidths(GetPrefString(name + " CWidths", listbox.ColumnWidths()));
    // The stored rows go after any rows the list box already has, cells and
    // selection with them.
    const int first = listbox.ListCount();
    for (int r = 0; r < rows; ++r) {
        // The row must exist before setCell can fill its cells, at first + r.
        listbox.AddRow("");
        for (int c = 0; c < columns; ++c)
            listbox.setCell(first + r, c, GetPrefString(cellKey(name, r, c), ""));
    }
    for (int r = 0; r < rows; ++r)
        if (GetPrefBoolean(selectionKey(name, r), false))
            listbox.setSelected(first + r, true);
}

void PreferencesItem::SetPrefPopupMenu(const std::string& name, const PopupMenu& popup) {
    // Old item entries are removed first, so a shorter menu leaves no stale items behind.
    const int oldRows = storedCount(name + " Items", 0);
    DeletePref(name + " Items");
    for (int i = 0; i < oldRows; ++i)
        DeletePref(itemKey(name, i));
    DeletePref(name + " Selection");

    const int rows = popup.ListCount();
    SetPrefNumber(name + " Items", rows);
    for (int i = 0; i < rows; ++i)
        SetPrefString(itemKey(name, i), popup.List(i));
    // The index is stored as it is, -1 included when nothing is chosen.
    SetPrefNumber(name + " Selection", popup.ListIndex());
}

void PreferencesItem::GetPrefPopupmenu(const std::string& name, PopupMenu& popup) const {
    // Without a stored item count, no rows are added.
    const int rows = storedCount(name + " Items", 0);
    // The stored rows go after any rows the pop-up menu already has, and the
    // stored selection names one of them.
    const int first = popup.ListCount();
    for (int i = 0; i < rows; ++i)
        popup.AddRow(GetPrefString(itemKey(name, i), ""));
    if (!find(name + " Selection"))
        return;  // no stored selection: the present one stays
    const std::int32_t selection = GetPrefNumber(name + " Selection", 0);
    // A negative stored selection clears the choice. Otherwise it is offset by the rows that were
    // already there: with first 2, three stored rows and a stored 1, the index becomes 3.
    if (selection < 0)
        popup.setListIndex(-1);
    else if (selection < popup.ListCount() - first)  // beyond the rows: the present one stays
        popup.setListIndex(first + selection);
}
