/*
 * Keeps each row as a cell vector with its own selected flag, so ListIndex is found by scanning
 * rather than stored. Edits to content call changed() for the view; any change to the set of
 * selected rows goes through selectionChanged, which also raises Change.
 */
#include "platform/framework/Listbox.h"

#include "platform/framework/Application.h"

// Fewer than one column is stored as one, so 0 or -3 become 1.
void Listbox::setColumnCount(int columns) { setProperty(columnCount_, columns < 1 ? 1 : columns); }
void Listbox::setColumnWidths(const std::string& widths) { setProperty(columnWidths_, widths); }

void Listbox::AddRow(const std::string& text) {
    rows_.push_back(Row{{text}, false});
    changed();
}

void Listbox::RemoveRow(int row) {
    if (row < 0 || row >= ListCount()) return;
    const bool wasSelected = rows_[static_cast<std::size_t>(row)].selected;
    rows_.erase(rows_.begin() + row);
    changed();
    if (wasSelected) selectionChanged();
}

void Listbox::DeleteAllRows() {
    if (rows_.empty()) return;
    const bool hadSelection = SelCount() > 0;
    rows_.clear();
    changed();
    if (hadSelection) selectionChanged();
}

std::string Listbox::Cell(int row, int column) const {
    if (row < 0 || row >= ListCount() || column < 0) return {};
    const auto& cells = rows_[static_cast<std::size_t>(row)].cells;
    // Missing cells read as empty: AddRow makes one cell, so Cell(r, 2) stays empty until setCell
    // fills it.
    return static_cast<std::size_t>(column) < cells.size() ? cells[static_cast<std::size_t>(column)] : std::string();
}

void Listbox::setCell(int row, int column, const std::string& text) {
    if (row < 0 || row >= ListCount() || column < 0) return;
    auto& cells = rows_[static_cast<std::size_t>(row)].cells;
    // Grows the row up to the column with empty cells: setCell(0, 3, x) on a one-cell row leaves
    // cells 1 and 2 empty.
    if (static_cast<std::size_t>(column) >= cells.size()) cells.resize(static_cast<std::size_t>(column) + 1);
    cells[static_cast<std::size_t>(column)] = text;
    changed();
}

int Listbox::ListIndex() const {
    for (int row = 0; row < ListCount(); ++row) {
        if (rows_[static_cast<std::size_t>(row)].selected) return row;
    }
    return -1;
}

void Listbox::setListIndex(int row) {
    // -1 is accepted and clears every row; any other out-of-range row is ignored.
    if (row < -1 || row >= ListCount()) return;
    bool any = false;
    for (int r = 0; r < ListCount(); ++r) {
        bool& selected = rows_[static_cast<std::size_t>(r)].selected;
        // Only rows whose flag differs count, so choosing the row that is already the sole
        // selection raises no Change.
        if (selected != (r == row)) {
            selected = r == row;
            any = true;
        }
    }
    if (any) selectionChanged();
}

bool Listbox::Selected(int row) const {
    return row >= 0 && row < ListCount() && rows_[static_cast<std::size_t>(row)].selected;
}

void Listbox::setSelected(int row, bool selected) {
    if (row < 0 || row >= ListCount() || rows_[static_cast<std::size_t>(row)].selected == selected) return;
    rows_[static_cast<std::size_t>(row)].selected = selected;
    selectionChanged();
}

int Listbox::SelCount() const {
    int count = 0;
    for (const Row& row : rows_) count += row.selected ? 1 : 0;
    return count;
}

// List(-1) is empty, so with no selection this returns an empty string.
std::string Listbox::Text() const { return List(ListIndex()); }

void Listbox::selectRow(int row) {
    if (!usable()) return;
    Application::EventScope scope;
    setListIndex(row);
}

void Listbox::selectionChanged() {
    changed();
    if (onChange) onChange();
}
