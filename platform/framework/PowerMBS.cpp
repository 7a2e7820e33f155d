/*
 * Thin forwarders from the framework's idle, power and dock calls to the current application's
 * platform services.
 */
#include "platform/framework/PowerMBS.h"

#include "platform/framework/Application.h"

std::uint64_t MacGlobalIdleTimeMBS() { return Application::current().platform().idle.idleNanoseconds(); }

int IOPMMBS::MinutesToSleep() const { return Application::current().platform().power.MinutesToSleep(); }

int UpdateSystemActivity(int selector) {
    Application::current().platform().power.UpdateSystemActivity(selector);
    // The selector is passed through, and the result is 0 whatever the service did.
    return 0;
}

void NSDockTileMBS::setBadgeLabel(const std::string& label) {
    Application::current().platform().dockTile.setBadgeLabel(label);
}
