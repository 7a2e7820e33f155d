#pragma once

#include <string>

#include "platform/host/linux/Notice.h"

struct _XDisplay;

// The services' own connection to the X server (not the views'), opened on
// the named display or $DISPLAY. No X error ends the program: a request on a
// vanished window simply fails, and when the connection breaks the services
// read nothing from then on (said once on standard error).
// Open it after the QApplication: both set Xlib's process-wide error
// handlers, and ours pass every other display's errors on to the previous ones.
class XConnection {
public:
    explicit XConnection(const char* displayName = nullptr);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Whether the named display (else $DISPLAY) can be opened now; says why
    // not on standard error. Leaves Xlib's error handlers alone.
    static bool reachable(const char* displayName = nullptr);

    // The display while it is open and alive; nullptr otherwise.
    _XDisplay* display() const { return lost_ ? nullptr : display_; }
    // Restarts the server's screen-saver and idle countdown, as user input does.
    void resetScreenSaver();

private:
    friend struct XErrorHandlers;

    _XDisplay* display_ = nullptr;
    bool lost_ = false;
    std::string name_;
    OnceNotice notice_;
};
