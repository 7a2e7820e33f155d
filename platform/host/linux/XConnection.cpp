#include "platform/host/linux/XConnection.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

// Xlib's error handlers are process-wide: ours take the errors of the
// services' connections and pass any other display's on to the handlers that
// were installed before (the views' toolkit has its own).
struct XErrorHandlers {
    static std::vector<XConnection*>& open()
    {
        static std::vector<XConnection*> connections;
        return connections;
    }
    static inline XErrorHandler previousError = nullptr;
    static inline XIOErrorHandler previousIOError = nullptr;

    static XConnection* owning(Display* display)
    {
        for (XConnection* c : open())
            if (c->display_ == display)
                return c;
        return nullptr;
    }

    static int onError(Display* display, XErrorEvent* event)
    {
        if (owning(display))
            return 0;  // the failed request reports its own failure to its caller
        return previousError ? previousError(display, event) : 0;
    }

    static int onIOError(Display* display)
    {
        if (XConnection* c = owning(display)) {
            c->lose();
            return 0;
        }
        return previousIOError ? previousIOError(display) : 0;
    }

    // Called by Xlib after the I/O error handler returns; by default it exits
    // the process. Returning leaves the display marked broken, so every later
    // request on it fails at once instead.
    static void stayAlive(Display*, void*) {}

    static void install(XConnection* connection)
    {
        if (XErrorHandler error = XSetErrorHandler(onError); error != onError)
            previousError = error;
        if (XIOErrorHandler io = XSetIOErrorHandler(onIOError); io != onIOError)
            previousIOError = io;
        XSetIOErrorExitHandler(connection->display_, stayAlive, nullptr);
        open().push_back(connection);
    }

    static void remove(XConnection* connection)
    {
        auto& all = open();
        all.erase(std::remove(all.begin(), all.end(), connection), all.end());
    }
};

namespace {
// Events that fill one read of the socket (xcb reads 4 KiB, an event is 32
// bytes): a drain that took this many met a burst.
constexpr std::size_t kBurst = 4096 / 32;

std::string displayNamed(const char* displayName)
{
    const char* env = std::getenv("DISPLAY");
    return displayName ? displayName : (env ? env : "");
}

// Opens the display, or says why it cannot (`without` tells what follows).
Display* openDisplay(const std::string& name, OnceNotice& notice, const std::string& without)
{
    if (name.empty()) {
        notice.say("no X display (DISPLAY is not set): " + without);
        return nullptr;
    }
    Display* display = XOpenDisplay(name.c_str());
    if (!display)
        notice.say("cannot open the X display " + name + ": " + without);
    return display;
}
}  // namespace

XConnection::XConnection(const char* displayName) : name_(displayNamed(displayName))
{
    display_ = openDisplay(name_, notice_, "idle time reads 0, no windows are listed");
    if (!display_)
        return;
    XErrorHandlers::install(this);
    // Events are read with xcb, so that those of extensions Xlib does not
    // know (SYNC, RandR) arrive as well.
    XSetEventQueueOwner(display_, XCBOwnsEventQueue);
    root_ = static_cast<std::uint32_t>(DefaultRootWindow(display_));
}

bool XConnection::reachable(const char* displayName)
{
    OnceNotice notice;
    Display* display = openDisplay(displayNamed(displayName), notice, "Slumbrix needs an X11 desktop");
    if (display)
        XCloseDisplay(display);
    return display != nullptr;
}

XConnection::~XConnection()
{
    if (display_)
        XCloseDisplay(display_);
    XErrorHandlers::remove(this);
}

void XConnection::lose()
{
    lost_ = true;
    notice_.say("lost the connection to the X display " + name_ +
                ": idle time reads 0, no windows are listed from now on");
}

Display* XConnection::display()
{
    if (display_ && !lost_ && xcb_connection_has_error(XGetXCBConnection(display_)))
        lose();  // found broken by an xcb read, which calls no Xlib handler
    return lost_ ? nullptr : display_;
}

xcb_connection_t* XConnection::xcb()
{
    Display* d = display();
    return d ? XGetXCBConnection(d) : nullptr;
}

void XConnection::selectRootEvents(std::uint32_t mask)
{
    xcb_connection_t* c = xcb();
    if (!c || (rootMask_ | mask) == rootMask_)
        return;
    rootMask_ |= mask;
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &rootMask_);
    xcb_flush(c);
}

void XConnection::listen(const void* owner, EventHandler handler)
{
    listeners_.emplace_back(owner, std::move(handler));
}

void XConnection::stopListening(const void* owner)
{
    listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(),
                                    [owner](const auto& l) { return l.first == owner; }),
                     listeners_.end());
}

void XConnection::readEvents()
{
    xcb_connection_t* c = xcb();
    if (!c)
        return;
    // The socket is read until it is empty, once per wake, so that a burst of
    // another client's events is taken whole and the input alarm behind it
    // is heard in the same pass. An idle wake makes one empty read; later
    // calls in the same wake look only at what replies read since have queued.
    const bool readSocket = !(wakesKnown_ && readThisWake_);
    readThisWake_ = true;
    std::size_t taken = 0;
    bool caughtUp = !readSocket;
    for (;;) {
        xcb_generic_event_t* event = readSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c);
        if (!event) {
            if (caughtUp || taken < kBurst)
                break;
            // The socket ran dry, yet after a burst the server may still hold
            // more for us in its own buffer: the answer to one round trip
            // comes after everything it had to send before it.
            caughtUp = true;
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            continue;
        }
        ++taken;
        for (const auto& listener : listeners_)
            listener.second(*event);
        std::free(event);
    }
}

void XConnection::nextWake()
{
    wakesKnown_ = true;
    readThisWake_ = false;
}

void XConnection::resetScreenSaver()
{
    ++activityReports_;
    if (Display* d = display()) {
        XResetScreenSaver(d);
        XFlush(d);
    }
}
