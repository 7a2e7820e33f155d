// The suspended-applications list: its text form ("name<|>" per entry; a
// list edited by hand may lack the last separator), the list box and the Add
// menu of running processes, and the frontmost test of each pass.

#include "monitor/WindowPreferences.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/App.h"
#include "monitor/StatusTexts.h"
#include "platform/framework/ProcessMBS.h"
#include "platform/framework/Text.h"

namespace {

constexpr const char* kSeparator = "<|>";

// Processes never offered in the Add menu (whole-name match).
constexpr std::array<const char*, 17> kExcludedProcessNames = {
    "loginwindow",   "Dock",          "SystemUIServer",         "mdworker",    "mdworker32",
    "SecurityAgent", "LCCengine",     "System Events",          "iTunesHelper", "UserNotificationCenter",
    "storeagent",    "store_helper",  "Quick Look Helper",      "sLCCengine",  "TCCengine",
    "iTunes Helper", "Safari Web Content"};

bool excluded(const std::string& name) {
    return std::any_of(kExcludedProcessNames.begin(), kExcludedProcessNames.end(),
                       [&](const char* excludedName) { return name == excludedName; });
}

// The list's entries in order: each text before a separator, and the text
// after the last one where that is not empty (a name whose separator is
// missing, as in a list edited by hand). Row i of the list box shows entry
// i + 1.
std::vector<std::string> entries(const std::string& list) {
    const int fields = CountFields(list, kSeparator);
    std::vector<std::string> result;
    for (int i = 1; i <= fields; ++i) {
        std::string field = NthField(list, kSeparator, i);
        if (i < fields || !field.empty()) result.push_back(std::move(field));
    }
    return result;
}

// Whether `name` is one of the list's entries: a whole one, never a piece of
// one. An empty name is no entry.
bool listed(const std::string& list, const std::string& name) {
    if (name.empty()) return false;
    const std::vector<std::string> names = entries(list);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The list without entry `number` (from 1), the others as they were written,
// a last name without its separator too. This takes out the selected entry
// even where other entries bear the same name.
std::string withoutEntry(const std::string& list, int number) {
    const int fields = CountFields(list, kSeparator);
    std::string result;
    for (int i = 1; i < fields; ++i)
        if (i != number) result += NthField(list, kSeparator, i) + kSeparator;
    return number == fields ? result : result + NthField(list, kSeparator, fields);
}

}  // namespace

void WindowPreferences::ListboxSuspendedApps_Open() { refreshSuspendedBox(); }

void WindowPreferences::ListboxSuspendedApps_Change() {
    BevelButtonDeleteSuspendedApps()->setEnabled(ListboxSuspendedApps()->SelCount() != 0);
}

void WindowPreferences::BevelButtonAddSuspendedApps_Action() {
    App& app = *App::instance();
    BevelButton& add = *BevelButtonAddSuspendedApps();
    if (add.MenuValue() >= 0) {
        const std::string name = add.List(add.MenuValue());
        // A name holding the separator would read back as other entries.
        if (!name.empty() && InStr(name, kSeparator) == 0 && !listed(app.suspendedApps, name)) {
            // After a last name that lacks its separator, not onto it.
            const std::string& apps = app.suspendedApps;
            if (!NthField(apps, kSeparator, CountFields(apps, kSeparator)).empty()) app.suspendedApps += kSeparator;
            app.suspendedApps += name + kSeparator;
            ListboxSuspendedApps()->AddRow(name);
        }
    }
    add.setMenuValue(-1);
}

void WindowPreferences::BevelButtonDeleteSuspendedApps_Action() {
    Listbox& list = *ListboxSuspendedApps();
    const int row = list.ListIndex();
    if (row < 0) return;
    App& app = *App::instance();
    app.suspendedApps = withoutEntry(app.suspendedApps, row + 1);
    list.RemoveRow(row);
}

void WindowPreferences::refreshSuspendedBox() {
    Listbox& list = *ListboxSuspendedApps();
    list.DeleteAllRows();
    for (const std::string& name : entries(App::instance()->suspendedApps)) list.AddRow(name);
}

void WindowPreferences::refreshAddSuspendedButton() {
    BevelButton& add = *BevelButtonAddSuspendedApps();
    add.DeleteAllRows();
    for (const std::string& name : getProcessNames()) add.AddRow(name);
    add.setMenuValue(-1);
}

// The running processes' names in walk order, less the excluded ones. A list
// of names, not one text joined with commas, which a name could hold.
std::vector<std::string> WindowPreferences::getProcessNames() {
    std::vector<std::string> names;
    ProcessMBS process;
    for (bool more = process.GetFirstProcess(); more; more = process.GetNextProcess()) {
        std::string name = process.Name();
        if (!excluded(name)) names.push_back(std::move(name));
    }
    return names;
}

std::int32_t WindowPreferences::CheckSuspendedApps() {
    ProcessMBS process;
    process.GetFrontProcess();
    const std::string front = process.Name();
    if (LabelSleepTime()->Text() == StatusText::kInactive && front == "ScreenSaverEngine") return 1;
    if (listed(App::instance()->suspendedApps, front)) return 1;
    return 0;
}
