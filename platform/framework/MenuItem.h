#pragma once

#include <memory>
#include <string>
#include <vector>

// One item of the menu bar, a menu (an item with children) or the bar itself.
// Items are found by Name anywhere in the bar. "-" as Text makes a separator.
class MenuItem {
public:
    enum class Kind { Ordinary, ApplicationMenu, Preferences, Quit, Bar };

    explicit MenuItem(Kind kind = Kind::Ordinary) : kind_(kind) {}
    virtual ~MenuItem() = default;
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    Kind kind() const { return kind_; }
    const std::string& Name() const { return name_; }
    void setName(const std::string& v) { name_ = v; }
    // The caption; "&" before a letter marks the access key.
    const std::string& Text() const { return text_; }
    void setText(const std::string& v) { text_ = v; }
    // "Cmd+" and one character, or empty.
    const std::string& KeyboardShortcut() const { return shortcut_; }
    void setKeyboardShortcut(const std::string& v) { shortcut_ = v; }
    bool AutoEnable() const { return autoEnable_; }
    void setAutoEnable(bool v) { autoEnable_ = v; }
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v) { enabled_ = v; }
    bool isSeparator() const { return text_ == "-"; }

    void Append(std::unique_ptr<MenuItem> child);
    const std::vector<std::unique_ptr<MenuItem>>& children() const { return children_; }
    // The direct child with that Name; nullptr when none.
    MenuItem* Child(const std::string& name);
    // This item or a descendant with that Name; nullptr when none.
    MenuItem* find(const std::string& name);

private:
    Kind kind_;
    std::string name_;
    std::string text_;
    std::string shortcut_;
    bool autoEnable_ = true;
    bool enabled_ = true;
    std::vector<std::unique_ptr<MenuItem>> children_;
};

// The kinds by the class names the menu bar is built from.
class AppleMenuItem : public MenuItem {
public:
    AppleMenuItem() : MenuItem(Kind::ApplicationMenu) {}
};
class PrefsMenuItem : public MenuItem {
public:
    PrefsMenuItem() : MenuItem(Kind::Preferences) {}
};
class QuitMenuItem : public MenuItem {
public:
    QuitMenuItem() : MenuItem(Kind::Quit) {}
};
class MenuBar : public MenuItem {
public:
    MenuBar() : MenuItem(Kind::Bar) {}
};
