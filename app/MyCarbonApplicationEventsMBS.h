#pragma once

#include <cstdint>
#include <memory>

#include "platform/framework/CarbonApplicationEventsMBS.h"
#include "platform/framework/MenuMBS.h"

// The Dock-menu listener: builds the Dock menu afresh for every request, marks
// the suspension in force and carries out the chosen commands.
class MyCarbonApplicationEventsMBS : public CarbonApplicationEventsMBS {
public:
    // The menu last handed to the Dock; kept until the next request replaces
    // it. No command is handled while there is none.
    std::unique_ptr<MenuMBS> dockmenu;
    // The 1-based position to mark, written by every monitoring pass; 0 and 9
    // mark nothing.
    std::int32_t checkedMenuItem = 0;

    bool Event_ProcessCommand(std::int32_t a, std::int32_t command, std::int32_t c, std::int32_t d) override;
    std::intptr_t Event_ApplicationGetDockTileMenu() override;
};
