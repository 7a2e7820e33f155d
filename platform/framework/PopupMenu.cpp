/*
 * Keeps the rows and the selected index and checks each row index against ListCount; user choices
 * run as an event.
 */
#include "platform/framework/PopupMenu.h"

#include "platform/framework/Application.h"

void PopupMenu::AddRow(const std::string& text) {
    rows_.push_back(text);
    changed();
}

void PopupMenu::DeleteAllRows() {
    // Already empty with nothing selected: returns without notifying.
    if (rows_.empty() && listIndex_ == -1) return;
    rows_.clear();
    listIndex_ = -1;
    changed();
}

std::string PopupMenu::List(int row) const {
    if (row < 0 || row >= ListCount()) return {};
    return rows_[static_cast<std::size_t>(row)];
}

void PopupMenu::setListIndex(int row) {
    if (row < -1 || row >= ListCount()) return;
    setProperty(listIndex_, row);
}

void PopupMenu::chooseRow(int row) {
    // -1 is refused here, and Change is raised even when the row was already selected.
    if (!usable() || row < 0 || row >= ListCount()) return;
    Application::EventScope scope;
    setListIndex(row);
    if (onChange) onChange();
}
