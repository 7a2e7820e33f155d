#pragma once

#include <string>
#include <vector>

#include "platform/framework/Control.h"

// A list of rows with one or more columns and at most one selected row at a
// time (the main window's list), or several when set from code. Change is
// raised whenever the set of selected rows changes: by the user, from code, or
// by removing a selected row (a row moving up as others go is no change).
class Listbox : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "Listbox"; }

    int ColumnCount() const { return columnCount_; }
    void setColumnCount(int columns);
    const std::string& ColumnWidths() const { return columnWidths_; }
    void setColumnWidths(const std::string& widths);

    // Appends a row whose first cell is `text`.
    void AddRow(const std::string& text);
    void RemoveRow(int row);
    void DeleteAllRows();
    int ListCount() const { return static_cast<int>(rows_.size()); }
    std::string Cell(int row, int column) const;
    void setCell(int row, int column, const std::string& text);
    // The first cell of a row.
    std::string List(int row) const { return Cell(row, 0); }

    // The first selected row, -1 for none; setting it selects that row alone.
    int ListIndex() const;
    void setListIndex(int row);
    bool Selected(int row) const;
    void setSelected(int row, bool selected);
    int SelCount() const;
    // The selected row's first cell; empty without a selection.
    std::string Text() const;

    // User entry point: selects one row (-1 clears the selection).
    void selectRow(int row);
    std::function<void()> onChange;

private:
    struct Row {
        std::vector<std::string> cells;
        bool selected = false;
    };
    void selectionChanged();
    std::vector<Row> rows_;
    int columnCount_ = 1;
    std::string columnWidths_;
};
