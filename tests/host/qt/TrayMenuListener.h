#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/framework/MenuMBS.h"
#include "platform/services/AppEvents.h"

// Builds a fresh menu for every request, marking the item at `marked`, and
// records the commands it is given.
class MenuListener : public AppEventListener {
public:
    int marked = 0;
    int requests = 0;
    bool failing = false;  // makes no menu
    std::vector<std::int32_t> commands;

    std::intptr_t ApplicationGetDockTileMenu() override {
        ++requests;
        if (failing) return 0;
        auto menu = std::make_unique<MenuMBS>();
        if (!menu->NewMenu(1000, "Dockmenu")) return 0;
        for (const char* text : {"Disable Sleep", "Custom...", "-", "Slumbrix Preferences"}) menu->AppendItem(text);
        menu->setCommandID(1, OSTypeFromStringMBS("NSlp"));
        menu->setCommandID(2, OSTypeFromStringMBS("SlpC"));
        menu->setCommandID(4, OSTypeFromStringMBS("Pref"));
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
