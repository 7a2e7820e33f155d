#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "platform/host/linux/Notice.h"

struct _XDisplay;

// The services' own connection to the X server (not the views'), opened on
// the named display or $DISPLAY. No X error ends the program: a request on a
// vanished window simply fails, and when the connection breaks the services
// read nothing from then on (said once on standard error).
// Open it after the QApplication: both set Xlib's process-wide error
// handlers, and ours pass every other display's errors on to the previous ones.
//
// Xlib serves the simple synchronous reads; xcb serves the reads that go
// together in one round trip, and reads the events. Nothing watches the
// connection: a service reads the events that have come in when it is asked
// something (readEvents), without waiting for more. Told when the event loop
// wakes (nextWake), it drains the socket once per wake, however many events
// wait there: the services asked in the same pass each look at what that
// drain brought.
class XConnection {
public:
    using EventHandler = std::function<void(const xcb_generic_event_t&)>;

    explicit XConnection(const char* displayName = nullptr);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    // Whether the named display (else $DISPLAY) can be opened now; says why
    // not on standard error. Leaves Xlib's error handlers alone.
    static bool reachable(const char* displayName = nullptr);

    // The display while it is open and alive; nullptr otherwise.
    _XDisplay* display();
    // The same connection for xcb; nullptr when the display is.
    xcb_connection_t* xcb();
    // The first screen's root window; 0 without a display.
    std::uint32_t root() const { return root_; }

    // Adds `mask` (xcb event mask bits) to what this connection hears from
    // the root window; each service asks for its own.
    void selectRootEvents(std::uint32_t mask);
    // `owner` hears every event read from now on, until it stops listening.
    void listen(const void* owner, EventHandler handler);
    void stopListening(const void* owner);
    // Hands every event that has arrived to the listeners; never waits.
    void readEvents();
    // The event loop is about to wait: the next readEvents reads the socket
    // again. Until this is first called, every readEvents reads it.
    void nextWake();

    // Restarts the server's screen-saver and idle countdown, as user input does.
    void resetScreenSaver();
    // How many times resetScreenSaver was called: the idle time known before
    // then is stale.
    std::uint64_t activityReports() const { return activityReports_; }

private:
    friend struct XErrorHandlers;
    void lose();

    _XDisplay* display_ = nullptr;
    bool lost_ = false;
    std::uint32_t root_ = 0;
    std::uint32_t rootMask_ = 0;
    std::uint64_t activityReports_ = 0;
    bool wakesKnown_ = false;
    bool readThisWake_ = false;
    std::vector<std::pair<const void*, EventHandler>> listeners_;
    std::string name_;
    OnceNotice notice_;
};
