#include "app/MyCarbonApplicationEventsMBS.h"

#include "app/App.h"
#include "app/SleepCommands.h"
#include "app/WindowCustomSleep.h"
#include "monitor/WindowPreferences.h"
#include "platform/framework/Date.h"

namespace {

constexpr int kDockMenuId = 1000;
constexpr const char* kDockMenuTitle = "Dockmenu";

struct DockItem {
    const char* text;
    const char* code;  // nullptr for a separator
};

constexpr DockItem kDockItems[] = {
    {"Disable Sleep", "NSlp"},
    {"Suspend Sleep for 30 minutes", "Sl30"},
    {"Suspend Sleep for 1 hour", "Slp1"},
    {"Suspend Sleep for 2 hours", "Slp2"},
    {"Suspend Sleep for 6 hours", "Slp6"},
    {"Custom...", "SlpC"},
    {"Resume Sleep", "Slep"},
    {"-", nullptr},
    {"Sleep Now", "Slp0"},
    {"-", nullptr},
    {"Slumbrix Preferences", "Pref"},
};

// The program comes to the front first; only then is the window reached
// (which builds it, and shows it where its layout does) and shown.
template <class W>
void showInFront() {
    Application::current().setFrontmost(true);
    W::instance()->Show();
}

// The commands, in the order they are compared; each gets the time read on entry.
struct DockCommand {
    const char* code;
    void (*run)(double now);
};

const DockCommand kDockCommands[] = {
    {"NSlp", [](double) { SleepCommands::disableSleep(); }},
    {"Slep", [](double) { SleepCommands::resumeSleep(); }},
    {"Pref", [](double) { showInFront<WindowPreferences>(); }},
    {"Sl30", [](double now) { SleepCommands::suspendSleep(SleepCommands::kFor30Minutes, now); }},
    {"Slp1", [](double now) { SleepCommands::suspendSleep(SleepCommands::kFor1Hour, now); }},
    {"Slp2", [](double now) { SleepCommands::suspendSleep(SleepCommands::kFor2Hours, now); }},
    {"Slp6", [](double now) { SleepCommands::suspendSleep(SleepCommands::kFor6Hours, now); }},
    {"Slp0", [](double) { SleepCommands::sleepNow(); }},
    {"SlpC", [](double) { showInFront<WindowCustomSleep>(); }},
};

}  // namespace

std::intptr_t MyCarbonApplicationEventsMBS::Event_ApplicationGetDockTileMenu() {
    auto menu = std::make_unique<MenuMBS>();
    if (!menu->NewMenu(kDockMenuId, kDockMenuTitle)) return 0;
    for (const DockItem& item : kDockItems) menu->AppendItem(item.text);
    int position = 0;
    for (const DockItem& item : kDockItems) {
        ++position;
        if (item.code) menu->setCommandID(position, OSTypeFromStringMBS(item.code));
    }
    // The positions the mark can be on: Disable Sleep and the timed suspensions.
    for (int p = SleepCommands::kModeDisabled; p <= SleepCommands::kMode6Hours; ++p) menu->setMarkable(p, true);
    if (checkedMenuItem != 0 && checkedMenuItem != SleepCommands::kModeCustom) {
        menu->setMark(checkedMenuItem, MenuMBS::kDiamondMark);
    }
    dockmenu = std::move(menu);
    return dockmenu->Handle();
}

bool MyCarbonApplicationEventsMBS::Event_ProcessCommand(std::int32_t, std::int32_t command, std::int32_t,
                                                        std::int32_t) {
    double now = Date().TotalSeconds();
    if (!dockmenu) return false;
    for (const DockCommand& candidate : kDockCommands) {
        if (command == OSTypeFromStringMBS(candidate.code)) {
            candidate.run(now);
            return true;
        }
    }
    return false;
}
