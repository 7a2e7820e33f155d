#pragma once

#include "platform/host/linux/Notice.h"
#include "platform/services/IdleTime.h"

class XConnection;

// The user's idle time from the X server's MIT-SCREEN-SAVER extension (libXss):
// the time since the last keyboard or pointer input on the display.
// 0 without a display, without the extension, or once the connection is lost.
class X11IdleTime : public IdleTimeService {
public:
    explicit X11IdleTime(XConnection& x);
    ~X11IdleTime() override;
    X11IdleTime(const X11IdleTime&) = delete;
    X11IdleTime& operator=(const X11IdleTime&) = delete;

    std::uint64_t idleNanoseconds() const override;

private:
    XConnection& x_;
    void* info_ = nullptr;  // XScreenSaverInfo, allocated once
};
