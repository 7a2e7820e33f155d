#pragma once

#include <cstdint>

// Receives the requests of the icon's menu (the Dock menu).
class AppEventListener {
public:
    virtual ~AppEventListener() = default;
    // Builds the menu and returns its handle (see DockMenu), or 0 for none.
    virtual std::intptr_t ApplicationGetDockTileMenu() = 0;
    // A chosen command; the second argument is the item's command code.
    virtual bool ProcessCommand(std::int32_t a, std::int32_t command, std::int32_t c, std::int32_t d) = 0;
};

// Delivers the icon-menu requests to one listener.
class AppEventService {
public:
    virtual ~AppEventService() = default;
    // From now on the listener is asked for the menu and given its commands;
    // nullptr stops delivery.
    virtual void listen(AppEventListener* listener) = 0;
};
