/*
 * Answers pointer, screen and idle-time reads from one xcb connection, asking the server as rarely
 * as the header allows. The constructor probes SYNC, MIT-SCREEN-SAVER and RandR and sets up the
 * alarm and change events. hear() only sets flags from the events that readEvents hands it. Every
 * public read calls refresh(), which decides from those flags and the clock whether to call
 * measureScreen() and ask(). The answers are kept in mutable fields, so each const read may update
 * them.
 */
#include "platform/host/linux/X11UserInput.h"

#include <xcb/randr.h>
#include <xcb/screensaver.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/host/linux/XConnection.h"

namespace {
// An xcb reply, freed with the pointer.
template <class T>
std::unique_ptr<T, decltype(&std::free)> owned(T* reply)
{
    // Works with a null reply too, which gives an empty pointer.
    return {reply, &std::free};
}

// The SYNC system counter of that name; 0 when the server has none.
// The list is read by hand: each entry is a counter (4 bytes), a resolution
// (8), a name length (2) and the name, padded to 4 bytes; xcb's iterator
// takes the entry header for 16 bytes and loses its way.
std::uint32_t systemCounter(xcb_connection_t* c, const char* wanted)
{
    // Errors are dropped, and a failed request gives a null reply and so 0.
    auto list = owned(xcb_sync_list_system_counters_reply(c, xcb_sync_list_system_counters(c), nullptr));
    if (!list)
        return 0;
    // The entries start right after the fixed 32-byte reply. length counts the 4-byte units beyond
    // it, which bounds the walk even if counters_len claims more.
    const auto* at = reinterpret_cast<const std::uint8_t*>(list.get() + 1);
    const auto* end = reinterpret_cast<const std::uint8_t*>(list.get() + 1) + list->length * 4u;
    const std::size_t wantedLength = std::strlen(wanted);
    // Each round needs the 14-byte header inside the buffer before it reads the counter and the
    // name length.
    for (std::uint32_t i = 0; i < list->counters_len && at + 14 <= end; ++i) {
        std::uint32_t counter = 0;
        std::uint16_t length = 0;
        std::memcpy(&counter, at, 4);
        std::memcpy(&length, at + 12, 2);
        const auto* name = at + 14;
        if (name + length > end)
            break;
        if (length == wantedLength && std::memcmp(name, wanted, length) == 0)
            return counter;
        // Steps past the header and the name, rounded up to 4 bytes. An 8-byte name gives (14 + 8
        // + 3) & ~3 = 24.
        at += (14 + length + 3) & ~std::size_t{3};
    }
    return 0;
}
}  // namespace

X11UserInput::X11UserInput(XConnection& x, Watch watch) : x_(x)
{
    xcb_connection_t* c = x_.xcb();
    if (!c)
        return;  // the connection has said why
    // All three QueryExtension requests go out before any answer is awaited, so the lookups below
    // cost one round trip rather than three.
    xcb_prefetch_extension_data(c, &xcb_sync_id);
    xcb_prefetch_extension_data(c, &xcb_randr_id);
    xcb_prefetch_extension_data(c, &xcb_screensaver_id);

    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(c, &xcb_sync_id);
    if (watch == Watch::InputAlarm && sync && sync->present) {
        // The SYNC protocol wants Initialize before other requests. Its reply carries nothing
        // needed here and is freed at once.
        std::free(xcb_sync_initialize_reply(c, xcb_sync_initialize(c, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
                                       nullptr));
        idleCounter_ = systemCounter(c, "IDLETIME");
    }
    // idleCounter_ is nonzero only after the SYNC branch above, so sync is non-null here.
    if (idleCounter_) {
        // Fires once, when the idle time falls back to 0 (input); the delta
        // then moves its threshold below 0, out of reach, until ask() sets
        // it back.
        syncEvents_ = sync->first_event;
        alarm_ = xcb_generate_id(c);
        xcb_sync_create_alarm_value_list_t alarm{};
        alarm.counter = idleCounter_;
        alarm.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
        alarm.value = {0, 0};
        alarm.testType = XCB_SYNC_TESTTYPE_NEGATIVE_TRANSITION;
        alarm.delta = {-1, 0xffffffffu};
        alarm.events = 1;
        // Created with events enabled, the alarm sends AlarmNotify to this client.
        xcb_sync_create_alarm_aux(c, alarm_,
                                  XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                                      XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS,
                                  &alarm);
    } else {
        // With AskEveryPass, polling is the choice made, so nothing is said.
        if (watch == Watch::InputAlarm)
            notice_.say("the X server has no SYNC idle counter: the pointer is asked for on every pass");
        const xcb_query_extension_reply_t* saver = xcb_get_extension_data(c, &xcb_screensaver_id);
        screenSaver_ = saver && saver->present;
        if (!screenSaver_)
            OnceNotice().say("the X server has no MIT-SCREEN-SAVER extension: idle time reads 0");
    }

    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (randr && randr->present) {
        // Asks for 1.3, and the server answers with the version it will speak. A 1.2 server gives
        // change events but no primary output, and 1.1 gives neither.
        auto version = owned(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
        randr_ = version && (version->major_version > 1 || version->minor_version >= 2);
        primaryOutput_ = version && (version->major_version > 1 || version->minor_version >= 3);
    }
    if (randr_) {
        randrEvents_ = randr->first_event;
        xcb_randr_select_input(c, x_.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    x_.listen(this, [this](const xcb_generic_event_t& event) { hear(event); });
    x_.selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);  // flushes the requests above
}

X11UserInput::~X11UserInput()
{
    x_.stopListening(this);
    // The alarm is destroyed only if one was made and the connection still works.
    if (xcb_connection_t* c = x_.xcb(); c && alarm_) {
        xcb_sync_destroy_alarm(c, alarm_);
        xcb_flush(c);
    }
}

void X11UserInput::hear(const xcb_generic_event_t& event) const
{
    // Extension event codes are offsets from the first_event the server assigned. XCB_RANDR_NOTIFY
    // carries the CRTC and output subtypes.
    const int type = event.response_type & 0x7f;
    if (alarm_ && type == syncEvents_ + XCB_SYNC_ALARM_NOTIFY) {
        if (reinterpret_cast<const xcb_sync_alarm_notify_event_t&>(event).alarm == alarm_)
            inputSince_ = true;
    } else if (randr_ && (type == randrEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randrEvents_ + XCB_RANDR_NOTIFY)) {
        screenChanged_ = true;
    } else if (type == XCB_CONFIGURE_NOTIFY &&
               reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == x_.root()) {
        screenChanged_ = true;
    }
}

void X11UserInput::refresh() const
{
    const Clock::time_point now = Clock::now();
    // A new activity report forces an ask even within kSameMoment, since the last idle time is
    // stale now.
    if (x_.activityReports() != activityReportsSeen_) {
        activityReportsSeen_ = x_.activityReports();
        inputSince_ = true;
    } else if (checked_ && now - checkedAt_ < kSameMoment) {
        return;
    }
    // The moment is taken from this check, not from the last answer, so reads in one pass share
    // one refresh.
    checked_ = true;
    checkedAt_ = now;
    x_.readEvents();
    if (screenChanged_)
        measureScreen();
    // Both flags start true, so the first read measures the screen and asks. Without an alarm,
    // every refresh that gets this far asks.
    if (inputSince_ || !alarm_)
        ask();
}

void X11UserInput::ask() const
{
    xcb_connection_t* c = x_.xcb();
    if (!c) {
        idleKnown_ = false;
        return;
    }
    // Cleared before the alarm is re-armed, so an AlarmNotify read later sets it again.
    inputSince_ = false;
    if (alarm_) {
        xcb_sync_change_alarm_value_list_t rearm{};
        rearm.value = {0, 0};
        // Sets the threshold back to 0, undoing the delta that pushed it out of reach when the
        // alarm fired.
        xcb_sync_change_alarm_aux(c, alarm_, XCB_SYNC_CA_VALUE, &rearm);
    }
    // Both questions go out together; the first answer waits for both.
    const xcb_query_pointer_cookie_t pointer = xcb_query_pointer(c, x_.root());
    xcb_sync_query_counter_cookie_t counter{};
    xcb_screensaver_query_info_cookie_t info{};
    if (alarm_)
        counter = xcb_sync_query_counter(c, idleCounter_);
    else if (screenSaver_)
        info = xcb_screensaver_query_info(c, x_.root());

    // If the pointer reply fails, the pointer keeps its last position.
    if (auto reply = owned(xcb_query_pointer_reply(c, pointer, nullptr))) {
        pointerX_ = reply->root_x;
        pointerY_ = reply->root_y;
    }
    // Stays false unless the idle reply comes back, so a failed or absent source reads 0.
    idleKnown_ = false;
    if (alarm_) {
        if (auto reply = owned(xcb_sync_query_counter_reply(c, counter, nullptr))) {
            // hi is signed and lo unsigned; a negative counter is clamped to 0.
            const std::int64_t value = (static_cast<std::int64_t>(reply->counter_value.hi) << 32) | reply->counter_value.lo;
            idleMilliseconds_ = value > 0 ? static_cast<std::uint64_t>(value) : 0;
            idleKnown_ = true;
        }
    } else if (screenSaver_) {
        if (auto reply = owned(xcb_screensaver_query_info_reply(c, info, nullptr))) {
            idleMilliseconds_ = reply->ms_since_user_input;
            idleKnown_ = true;
        }
    }
    // Taken after the replies, so idleNanoseconds adds only the time since the answer arrived.
    answeredAt_ = Clock::now();
}

void X11UserInput::measureScreen() const
{
    xcb_connection_t* c = x_.xcb();
    if (!c)
        return;
    // Cleared before asking, so a change event read during these round trips marks the screen
    // again.
    screenChanged_ = false;
    if (primaryOutput_) {
        auto primary = owned(xcb_randr_get_output_primary_reply(c, xcb_randr_get_output_primary(c, x_.root()), nullptr));
        // Each step asks only if the one before gave something; owned(nullptr) just holds nothing.
        auto output = owned(primary && primary->output
                                ? xcb_randr_get_output_info_reply(
                                      c, xcb_randr_get_output_info(c, primary->output, XCB_CURRENT_TIME), nullptr)
                                : nullptr);
        auto crtc = owned(output && output->crtc
                              ? xcb_randr_get_crtc_info_reply(c, xcb_randr_get_crtc_info(c, output->crtc, XCB_CURRENT_TIME),
                                                              nullptr)
                              : nullptr);
        // An output with no CRTC, or a CRTC of zero size, falls through to the root window. If
        // that geometry read fails too, screen_ keeps its last value.
        if (crtc && crtc->width > 0 && crtc->height > 0) {
            screen_ = {crtc->x, crtc->y, crtc->width, crtc->height};
            return;
        }
    }
    // No primary output (none chosen, or no RandR): the whole root window.
    if (auto geometry = owned(xcb_get_geometry_reply(c, xcb_get_geometry(c, x_.root()), nullptr)))
        screen_ = {0, 0, geometry->width, geometry->height};
}

int X11UserInput::MouseX() const
{
    refresh();
    // Moves the pointer into the primary output's coordinates: an output at x = 1920 and a pointer
    // at root x = 2000 give 80.
    return pointerX_ - screen_.x;
}

int X11UserInput::MouseY() const
{
    refresh();
    return pointerY_ - screen_.y;
}

int X11UserInput::ScreenWidth() const
{
    refresh();
    return screen_.width;
}

int X11UserInput::ScreenHeight() const
{
    refresh();
    return screen_.height;
}

std::uint64_t X11UserInput::idleNanoseconds() const
{
    refresh();
    if (!idleKnown_ || !x_.display())
        return 0;
    // The idle time grows with the clock until the next answer: 1500 ms answered 200 ms ago gives
    // 1,700,000,000 ns.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - answeredAt_).count();
    return idleMilliseconds_ * 1'000'000u + static_cast<std::uint64_t>(since);
}
