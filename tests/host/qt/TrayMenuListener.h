#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/framework/MenuMBS.h"
#include "platform/services/AppEvents.h"

// Builds a fresh menu for every request, marking the item at `marked`, and
// records the commands it is given. "Disable Sleep" is the one item the mark
// can be on; `withoutFirst` leaves it out.
class MenuListener : public AppEventListener {
public:
    int marked = 0;
    int requests = 0;
    bool failing = false;  // makes no menu
    bool withoutFirst = false;
    std::vector<std::int32_t> commands;

    std::intptr_t ApplicationGetDockTileMenu() override {
        ++requests;
        if (failing) return 0;
        auto menu = std::make_unique<MenuMBS>();
        if (!menu->NewMenu(1000, "Dockmenu")) return 0;
        const std::pair<const char*, const char*> items[] = {
            {"Disable Sleep", "NSlp"}, {"Custom...", "SlpC"}, {"-", nullptr}, {"Slumbrix Preferences", "Pref"}};
        for (const auto& [text, code] : items) {
            if (withoutFirst && code == items[0].second) continue;
            menu->AppendItem(text);
            const int position = static_cast<int>(menu->items().size());
            if (code) menu->setCommandID(position, OSTypeFromStringMBS(code));
            menu->setMarkable(position, code == items[0].second);
        }
        if (marked != 0) menu->setMark(marked, MenuMBS::kDiamondMark);
        last_ = std::move(menu);  // the menu stays valid until the next request
        return last_->Handle();
    }
    bool ProcessCommand(std::int32_t, std::int32_t command, std::int32_t, std::int32_t) override {
        commands.push_back(command);
        return true;
    }

private:
    std::unique_ptr<MenuMBS> last_;
};
