#pragma once

#include <cstdint>

#include "platform/services/AppEvents.h"

// Source of the icon-menu events; subclasses answer them.
class CarbonApplicationEventsMBS : private AppEventListener {
public:
    CarbonApplicationEventsMBS() = default;
    ~CarbonApplicationEventsMBS() override;
    // Starts the delivery of the two events to this object.
    void Listen();

    virtual std::intptr_t Event_ApplicationGetDockTileMenu() { return 0; }
    virtual bool Event_ProcessCommand(std::int32_t a, std::int32_t command, std::int32_t c, std::int32_t d) {
        (void)a; (void)command; (void)c; (void)d;
        return false;
    }

private:
    std::intptr_t ApplicationGetDockTileMenu() override;
    bool ProcessCommand(std::int32_t a, std::int32_t command, std::int32_t c, std::int32_t d) override;
    bool listening_ = false;
};
