#pragma once

#include <string>
#include <vector>

#include "platform/framework/Control.h"

// A pop-up menu of text rows with one selected row (ListIndex, -1 for none).
class PopupMenu : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "PopupMenu"; }

    void AddRow(const std::string& text);
    void DeleteAllRows();
    int ListCount() const { return static_cast<int>(rows_.size()); }
    std::string List(int row) const;
    int ListIndex() const { return listIndex_; }
    void setListIndex(int row);

    // User entry point: chooses a row and raises Change.
    void chooseRow(int row);
    std::function<void()> onChange;

private:
    std::vector<std::string> rows_;
    int listIndex_ = -1;
};
