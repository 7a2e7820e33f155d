#pragma once

#include <string>
#include <vector>

#include "platform/framework/Control.h"

// A button that may carry a drop-down menu of rows. MenuValue is the chosen
// row, -1 for none.
class BevelButton : public Control {
public:
    using Control::Control;
    const char* kind() const override { return "BevelButton"; }

    const std::string& Caption() const { return caption_; }
    void setCaption(const std::string& v);
    bool HasMenu() const { return hasMenu_; }
    void setHasMenu(bool v);

    void AddRow(const std::string& text);
    void DeleteAllRows();
    int ListCount() const { return static_cast<int>(rows_.size()); }
    // The row's text; empty outside the rows.
    std::string List(int row) const;
    int MenuValue() const { return menuValue_; }
    void setMenuValue(int row);

    // User entry points (only while usable): a plain click raises Action; choosing
    // a drop-down row sets MenuValue to it and raises Action. A menu dismissed
    // without a choice (a row outside the rows, such as -1) does nothing.
    // Setting MenuValue from code raises nothing.
    void click();
    void chooseMenuRow(int row);
    std::function<void()> onAction;

private:
    std::string caption_;
    bool hasMenu_ = false;
    std::vector<std::string> rows_;
    int menuValue_ = -1;
};
