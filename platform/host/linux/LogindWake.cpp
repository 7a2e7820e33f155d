#include "platform/host/linux/LogindWake.h"

#include "platform/host/linux/Logind.h"

LogindWake::LogindWake()
{
    valid_ = logind::present();
    if (!valid_) {
        notice_.say("no logind on the system bus: wakes from sleep go unnoticed");
        return;
    }
    QDBusConnection::systemBus().connect(logind::kService, logind::kPath, logind::kManager,
                                         QStringLiteral("PrepareForSleep"), this, SLOT(prepareForSleep(bool)));
}

void LogindWake::prepareForSleep(bool starting)
{
    if (starting || !handler_)
        return;
    auto handler = handler_;  // the handler may replace itself
    handler();
}
