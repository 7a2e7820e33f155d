/*
 * Holds the button's caption, menu flag, rows and chosen row, and reports each change to the
 * window's view. The user entry points act only while usable, open an event scope and raise
 * Action.
 */
#include "platform/framework/BevelButton.h"

#include "platform/framework/Application.h"

void BevelButton::setCaption(const std::string& v) { setProperty(caption_, v); }
void BevelButton::setHasMenu(bool v) { setProperty(hasMenu_, v); }

void BevelButton::AddRow(const std::string& text) {
    rows_.push_back(text);
    changed();
}

void BevelButton::DeleteAllRows() {
    // An empty list returns without notifying, so clearing it twice tells the view only once.
    if (rows_.empty()) return;
    rows_.clear();
    changed();
}

std::string BevelButton::List(int row) const {
    if (row < 0 || row >= ListCount()) return {};
    return rows_[static_cast<std::size_t>(row)];
}

void BevelButton::setMenuValue(int row) { setProperty(menuValue_, row); }

void BevelButton::click() {
    if (!usable()) return;
    Application::EventScope scope;
    if (onAction) onAction();
}

void BevelButton::chooseMenuRow(int row) {
    if (!usable() || row < 0 || row >= ListCount()) return;
    Application::EventScope scope;
    // MenuValue is set before Action runs, so the handler reads the row just chosen.
    setMenuValue(row);
    if (onAction) onAction();
}
