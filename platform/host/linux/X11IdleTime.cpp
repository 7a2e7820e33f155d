/*
 * Reads the idle time through the MIT-SCREEN-SAVER extension. The constructor allocates one
 * XScreenSaverInfo, and each query refills it. Without a display or the extension, info_ stays
 * null and every read returns 0.
 */
#include "platform/host/linux/X11IdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include "platform/host/linux/XConnection.h"

X11IdleTime::X11IdleTime(XConnection& x) : x_(x)
{
    Display* d = x_.display();
    if (!d)
        return;  // the connection has said why
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(d, &eventBase, &errorBase)) {
        OnceNotice().say("the X server has no MIT-SCREEN-SAVER extension: idle time reads 0");
        return;
    }
    info_ = XScreenSaverAllocInfo();
}

X11IdleTime::~X11IdleTime()
{
    if (info_)
        XFree(info_);
}

std::uint64_t X11IdleTime::idleNanoseconds() const
{
    Display* d = x_.display();
    if (!d || !info_)
        return 0;
    auto* info = static_cast<XScreenSaverInfo*>(info_);
    // A failed query, such as on a lost connection, also reads 0 rather than a stale value.
    if (!XScreenSaverQueryInfo(d, DefaultRootWindow(d), info))
        return 0;
    // The idle field is in milliseconds: 1500 becomes 1,500,000,000 ns.
    return static_cast<std::uint64_t>(info->idle) * 1'000'000u;
}
