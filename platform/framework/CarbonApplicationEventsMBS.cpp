#include "platform/framework/CarbonApplicationEventsMBS.h"

#include "platform/framework/Application.h"

CarbonApplicationEventsMBS::~CarbonApplicationEventsMBS() {
    if (listening_ && Application::hasCurrent()) Application::current().platform().appEvents.listen(nullptr);
}

void CarbonApplicationEventsMBS::Listen() {
    Application::current().platform().appEvents.listen(this);
    listening_ = true;
}

std::intptr_t CarbonApplicationEventsMBS::ApplicationGetDockTileMenu() {
    Application::EventScope scope;
    return Event_ApplicationGetDockTileMenu();
}

bool CarbonApplicationEventsMBS::ProcessCommand(std::int32_t a, std::int32_t command, std::int32_t c, std::int32_t d) {
    // A command chosen while another runs to its end is dropped: the menu
    // showed the state from before it, and a sleep chosen twice would sleep
    // the machine again as it wakes.
    if (Application::current().commandRunning()) return false;
    Application::EventScope scope;
    return Event_ProcessCommand(a, command, c, d);
}
