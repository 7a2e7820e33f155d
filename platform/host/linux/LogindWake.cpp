/*
 * Hands logind's resume signal to the wake handler, and judges validity once, at construction.
 */
#include "platform/host/linux/LogindWake.h"

#include "platform/host/linux/Bus.h"
#include "platform/host/linux/Logind.h"

LogindWake::LogindWake(Bus& system)
{
    system.subscribe({logind::kService, logind::kPath, logind::kManager, QStringLiteral("PrepareForSleep")}, this,
                     [this](const QDBusMessage& signal) { prepareForSleep(signal.arguments().value(0).toBool()); });
    const auto bus = system.answerAtStart();
    // Valid if the bus gave no answer at start, or if it is connected with logind's name owned.
    valid_ = !bus || (bus->isConnected() && logind::present(system));
    if (!valid_)
        notice_.say("no logind on the system bus: wakes from sleep go unnoticed");
}

void LogindWake::prepareForSleep(bool starting)
{
    if (starting || !handler_)
        return;
    auto handler = handler_;  // the handler may replace itself
    handler();
}
