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
    Application::EventScope scope;
    return Event_ProcessCommand(a, command, c, d);
}
