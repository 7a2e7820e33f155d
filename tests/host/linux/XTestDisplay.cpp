/*
 * Support for the X host tests: one Xvfb session is shared by every test, requests are counted on
 * an XCB connection, and a round trip drains pending events. main hands the shared fixture to
 * runHostTests with the D-Bus buses pointed nowhere.
 */
#include "tests/host/linux/XTestDisplay.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/host/linux/XConnection.h"

XvfbSession& testDisplay()
{
    return SharedFixture<XvfbSession>::get();
}

// The sequence numbers of two requests that need no answer, less the second.
int requestsDuring(XConnection& x, const std::function<void()>& work)
{
    const unsigned before = xcb_no_operation(x.xcb()).sequence;
    work();
    // For example, a first no-op numbered 10, three requests from work (11 to 13) and a second
    // no-op numbered 14 give 14 − 10 − 1 = 3.
    return static_cast<int>(xcb_no_operation(x.xcb()).sequence - before) - 1;
}

void roundTrip(XConnection& x)
{
    // The reply is heap-allocated by XCB and freed unread. Only waiting for it matters, and any
    // error is dropped through the null error pointer.
    std::free(xcb_get_input_focus_reply(x.xcb(), xcb_get_input_focus(x.xcb()), nullptr));
}

int main(int argc, char** argv)
{
    return runHostTests(argc, argv, new SharedFixture<XvfbSession>(pointBusesNowhere));
}
