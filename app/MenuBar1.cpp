/*
 * Builds the File, Edit, Sleep and Help menus from constant tables: each MenuRows entry names a
 * top-level menu and points at the range of ItemRow entries beneath it, and buildMenu turns one
 * entry into menu items. The bar is created on first use and held in a function-local static until
 * releaseInstance. The free accessors at the end look items up by Name in the current
 * application's bar and cast them to the class their row's Kind produced, so a changed name or
 * kind in a table must change there too.
 */
#include "app/MenuBar1.h"

#include <iterator>
#include <memory>
#include <string>

#include "platform/framework/Application.h"

namespace {

// instance fills this on first use and releaseInstance empties it.
std::unique_ptr<MenuBar1>& theBar() {
    static std::unique_ptr<MenuBar1> bar;
    return bar;
}

// One top-level menu and the items under it, in the order they appear.
struct ItemRow {
    MenuItem::Kind kind;
    const char* name;
    const char* text;
    const char* shortcut;  // nullptr: never set (separators)
    // False for each item App::Event_EnableMenuItems enables itself; true for the rest, separators
    // included.
    bool autoEnable;
};

struct MenuRows {
    const char* name;
    const char* text;
    // first and last form a half-open range: last points one past the final row, as std::end
    // gives.
    const ItemRow* first;
    const ItemRow* last;
};

using K = MenuItem::Kind;

// Rows are listed in menu order; the Kind picks the class newItem builds, so Quit, Preferences and
// ApplicationMenu rows become the special item types the accessors cast to.
constexpr ItemRow kFileItems[] = {
    {K::Quit, "FileQuit", "&Quit", "Cmd+Q", true},
    {K::Ordinary, "FileShowSlumbrixWindow", "Show Slumbrix Window", "Cmd+K", false},
    {K::Ordinary, "FileClose", "Close", "Cmd+W", true},
};

constexpr ItemRow kEditItems[] = {
    {K::Ordinary, "EditUndo", "&Undo", "Cmd+Z", true},
    {K::Ordinary, "UntitledMenu1", "-", nullptr, true},
    {K::Ordinary, "EditCut", "Cu&t", "Cmd+X", true},
    {K::Ordinary, "EditCopy", "&Copy", "Cmd+C", true},
    {K::Ordinary, "EditPaste", "&Paste", "Cmd+V", true},
    {K::Ordinary, "EditClear", "&Delete", "", true},
    {K::Ordinary, "UntitledMenu0", "-", nullptr, true},
    {K::Ordinary, "EditSelectAll", "Select &All", "Cmd+A", true},
    {K::Preferences, "EditPreferences", "Preferences...", "Cmd+,", false},
    {K::ApplicationMenu, "EditAboutSlumbrix", "About Slumbrix", "", false},
    {K::ApplicationMenu, "EditFollwusonTwitter", "Follw us on Twitter", "", false},
    {K::ApplicationMenu, "EditVisitQuillmere", "Visit Quillmere", "", false},
};

constexpr ItemRow kSleepItems[] = {
    {K::Ordinary, "SleepDisableSleep", "Disable Sleep", "", false},
    {K::Ordinary, "SleepSuspendSleepfor30minutes", "Suspend Sleep for 30 minutes", "", false},
    {K::Ordinary, "SleepSuspendSleepfor1hour", "Suspend Sleep for 1 hour", "", false},
    {K::Ordinary, "SleepSuspendSleepfor2hours", "Suspend Sleep for 2 hours", "", false},
    {K::Ordinary, "SleepSuspendSleepfor6hours", "Suspend Sleep for 6 hours", "", false},
    {K::Ordinary, "SleepCustom", "Custom...", "", false},
    {K::Ordinary, "SleepResumeSleep", "Resume Sleep", "", false},
    {K::Ordinary, "UntitledSeparator", "-", nullptr, true},
    {K::Ordinary, "SleepSleepNow", "Sleep Now", "Cmd+0", false},
};

constexpr ItemRow kHelpItems[] = {
    {K::Ordinary, "HelpSlumbrixHelp", "Slumbrix Help", "", false},
};

// Indexed by buildMenu's argument: 0 File, 1 Edit, 2 Sleep, 3 Help, matching Untitled0 to
// Untitled3.
const MenuRows kMenus[] = {
    {"FileMenu", "&File", std::begin(kFileItems), std::end(kFileItems)},
    {"EditMenu", "&Edit", std::begin(kEditItems), std::end(kEditItems)},
    {"SleepMenu", "Sleep", std::begin(kSleepItems), std::end(kSleepItems)},
    {"HelpMenu", "Help", std::begin(kHelpItems), std::end(kHelpItems)},
};

// Any kind other than the three special ones gets a plain MenuItem.
std::unique_ptr<MenuItem> newItem(MenuItem::Kind kind) {
    switch (kind) {
        case K::ApplicationMenu: return std::make_unique<AppleMenuItem>();
        case K::Preferences: return std::make_unique<PrefsMenuItem>();
        case K::Quit: return std::make_unique<QuitMenuItem>();
        default: return std::make_unique<MenuItem>();
    }
}

template <class T>
T* itemNamed(const char* name) {
    MenuBar* bar = Application::current().menuBar();
    // Gives nullptr when there is no current bar, no item of that name, or the item found is not a
    // T, because the dynamic_cast then fails.
    return bar ? dynamic_cast<T*>(bar->find(name)) : nullptr;
}

}  // namespace

// Each call appends one top-level menu, so this sequence sets the order the menus are added to the
// bar.
MenuBar1::MenuBar1() {
    Untitled0();
    Untitled1();
    Untitled2();
    Untitled3();
}

MenuBar1* MenuBar1::instance() {
    // Later calls return the same bar; after releaseInstance the next call builds a fresh one.
    if (!theBar()) theBar() = std::make_unique<MenuBar1>();
    return theBar().get();
}

void MenuBar1::releaseInstance() { theBar().reset(); }

void MenuBar1::Untitled0() { buildMenu(0); }
void MenuBar1::Untitled1() { buildMenu(1); }
void MenuBar1::Untitled2() { buildMenu(2); }
void MenuBar1::Untitled3() { buildMenu(3); }

// menu must be 0 to 3, the indices kMenus has.
void MenuBar1::buildMenu(int menu) {
    const MenuRows& rows = kMenus[menu];
    auto top = std::make_unique<MenuItem>();
    top->setName(rows.name);
    top->setAutoEnable(true);
    top->setText(rows.text);
    // Only the top-level entry gets a shortcut set unconditionally; item rows get one only when
    // their shortcut is not nullptr.
    top->setKeyboardShortcut("");
    Append(std::move(top));
    for (const ItemRow* row = rows.first; row != rows.last; ++row) {
        auto item = newItem(row->kind);
        item->setName(row->name);
        item->setAutoEnable(row->autoEnable);
        item->setText(row->text);
        if (row->shortcut) item->setKeyboardShortcut(row->shortcut);
        // Child finds the top-level menu by the name just set on it, so each item goes under the
        // menu appended above.
        Child(rows.name)->Append(std::move(item));
    }
}

// Each name here repeats one from the tables above; casting to PrefsMenuItem or AppleMenuItem
// succeeds only because those rows have kind Preferences or ApplicationMenu.
MenuItem* FileShowSlumbrixWindow() { return itemNamed<MenuItem>("FileShowSlumbrixWindow"); }
MenuItem* FileClose() { return itemNamed<MenuItem>("FileClose"); }
PrefsMenuItem* EditPreferences() { return itemNamed<PrefsMenuItem>("EditPreferences"); }
AppleMenuItem* EditAboutSlumbrix() { return itemNamed<AppleMenuItem>("EditAboutSlumbrix"); }
AppleMenuItem* EditFollwusonTwitter() { return itemNamed<AppleMenuItem>("EditFollwusonTwitter"); }
AppleMenuItem* EditVisitQuillmere() { return itemNamed<AppleMenuItem>("EditVisitQuillmere"); }
MenuItem* SleepDisableSleep() { return itemNamed<MenuItem>("SleepDisableSleep"); }
MenuItem* SleepSuspendSleepfor30minutes() { return itemNamed<MenuItem>("SleepSuspendSleepfor30minutes"); }
MenuItem* SleepSuspendSleepfor1hour() { return itemNamed<MenuItem>("SleepSuspendSleepfor1hour"); }
MenuItem* SleepSuspendSleepfor2hours() { return itemNamed<MenuItem>("SleepSuspendSleepfor2hours"); }
MenuItem* SleepSuspendSleepfor6hours() { return itemNamed<MenuItem>("SleepSuspendSleepfor6hours"); }
MenuItem* SleepCustom() { return itemNamed<MenuItem>("SleepCustom"); }
MenuItem* SleepResumeSleep() { return itemNamed<MenuItem>("SleepResumeSleep"); }
MenuItem* SleepSleepNow() { return itemNamed<MenuItem>("SleepSleepNow"); }
MenuItem* HelpSlumbrixHelp() { return itemNamed<MenuItem>("HelpSlumbrixHelp"); }
