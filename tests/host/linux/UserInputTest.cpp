#include <xcb/randr.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/linux/LinuxPowerManager.h"
#include "platform/host/linux/X11Processes.h"
#include "platform/host/linux/X11UserInput.h"
#include "platform/host/linux/XConnection.h"
#include "tests/host/linux/XTestDisplay.h"

namespace {
using namespace std::chrono_literals;

std::uint64_t ns(std::chrono::nanoseconds d)
{
    return static_cast<std::uint64_t>(d.count());
}

void movePointer(int x, int y)
{
    ASSERT_EQ(std::system(("xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y)).c_str()), 0);
}

// What a pass reads, in its order: the screen and the pointer for the corner
// test, the pointer again for the movement test, the idle time last.
struct PassReading {
    int width, height, x, y;
    std::uint64_t idle;
};

PassReading readAsAPassDoes(const X11UserInput& input)
{
    PassReading r{input.ScreenWidth(), input.ScreenHeight(), input.MouseX(), input.MouseY(), 0};
    EXPECT_EQ(input.MouseX(), r.x);
    EXPECT_EQ(input.MouseY(), r.y);
    r.idle = input.idleNanoseconds();
    return r;
}

// The next pass, as far from the last as passes are apart at the least.
void nextPass()
{
    std::this_thread::sleep_for(X11UserInput::kSameMoment + 20ms);
}

TEST(X11UserInput, ThePointerAndTheScreenInRootPixels)
{
    XConnection x;
    X11UserInput input(x);
    movePointer(1279, 0);
    EXPECT_EQ(input.ScreenWidth(), 1280);
    EXPECT_EQ(input.ScreenHeight(), 800);
    EXPECT_EQ(input.MouseX(), 1279);
    EXPECT_EQ(input.MouseY(), 0);
}

TEST(X11UserInput, NoRequestWhileNoInputAndOneAnswerPerPassAfterInput)
{
    // The input alarm's events as the services' connection reads them: the
    // server sends one when it notices input, at a moment of its own.
    int alarmsHeard = 0;
    XConnection x;
    X11UserInput input(x);
    const std::uint8_t alarmNotify = xcb_get_extension_data(x.xcb(), &xcb_sync_id)->first_event + XCB_SYNC_ALARM_NOTIFY;
    x.listen(&alarmsHeard, [&](const xcb_generic_event_t& event) {
        alarmsHeard += (event.response_type & 0x7f) == alarmNotify;
    });
    movePointer(300, 200);
    ASSERT_TRUE(waitFor(10000, [&] {
        x.readEvents();
        return alarmsHeard == 1;
    })) << "no alarm for the first input";
    readAsAPassDoes(input);

    for (int pass = 0; pass < 3; ++pass) {
        nextPass();
        EXPECT_EQ(requestsDuring(x, [&] { readAsAPassDoes(input); }), 0) << "idle pass " << pass;
    }
    nextPass();
    ASSERT_GE(input.idleNanoseconds(), ns(400ms));

    // Input resumes: the passes ask nothing until the alarm's event comes,
    // and the pass that reads it asks once: the alarm re-armed, the pointer
    // and the idle counter, in one round trip.
    const auto beforeInput = std::chrono::steady_clock::now();
    movePointer(310, 220);
    PassReading seen{};
    int asked = 0;
    int passesThatAsked = 0;
    const bool heard = waitFor(10000, [&] {
        nextPass();
        const int requests = requestsDuring(x, [&] { seen = readAsAPassDoes(input); });
        asked += requests;
        passesThatAsked += requests > 0;
        return alarmsHeard == 2;
    });
    const auto sinceInput = std::chrono::steady_clock::now() - beforeInput;
    x.stopListening(&alarmsHeard);
    ASSERT_TRUE(heard) << "no alarm for the input";
    EXPECT_EQ(seen.x, 310);
    EXPECT_EQ(seen.y, 220);
    // Read after the input (the server counts whole milliseconds), not the
    // earlier answer grown by the time since.
    EXPECT_LE(seen.idle, ns(sinceInput + 2ms));
    EXPECT_EQ(passesThatAsked, 1);
    EXPECT_EQ(asked, 3);

    nextPass();
    EXPECT_EQ(requestsDuring(x, [&] { readAsAPassDoes(input); }), 0);
}

// Another client changes a property of the root window that many times, in
// one burst; returns once the server has handled every change.
void floodRootProperty(int changes)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(c));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const char name[] = "SLUMBRIX_TEST_FLOOD";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    ASSERT_NE(atom, nullptr);
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(changes); ++i)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 32, 1, &i);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::free(atom);
    xcb_disconnect(c);
}

// A burst of another client's events (here 20,000 root property changes,
// each of which the process list hears) is read whole at the next wake, so
// the input alarm behind it comes in the same pass: the pointer's arrival and
// the fresh idle time are seen at once, not minutes later.
TEST(X11UserInput, InputAfterAFloodOfEventsIsSeenInTheNextPass)
{
    XConnection x;
    X11UserInput input(x);
    X11Processes processes(x);  // listens to the root window's properties
    movePointer(300, 200);
    readAsAPassDoes(input);
    nextPass();
    x.nextWake();
    readAsAPassDoes(input);
    // Input left unseen would read as idle since then: 1.5 s and more.
    std::this_thread::sleep_for(1500ms);

    floodRootProperty(20000);
    movePointer(310, 220);
    x.nextWake();
    nextPass();
    const PassReading seen = readAsAPassDoes(input);

    EXPECT_EQ(seen.x, 310);
    EXPECT_EQ(seen.y, 220);
    // Since the movement: the pass's wait and the reading of the burst, which
    // a loaded machine or a sanitized build can stretch to some hundred ms.
    EXPECT_LT(seen.idle, ns(1000ms));
}

TEST(X11UserInput, IdleTimeCountsFromTheLastInput)
{
    XConnection x;
    X11UserInput idle(x);
    movePointer(200, 200);
    EXPECT_LT(idle.idleNanoseconds(), ns(400ms));

    std::this_thread::sleep_for(600ms);

    EXPECT_GE(idle.idleNanoseconds(), ns(600ms));
    EXPECT_LT(idle.idleNanoseconds(), ns(10s));
}

TEST(X11UserInput, ActivityReportRestartsTheIdleTime)
{
    XConnection x;
    X11UserInput idle(x);
    LinuxPowerManager power(testBuses(), x);
    std::this_thread::sleep_for(600ms);
    ASSERT_GE(idle.idleNanoseconds(), ns(600ms));

    power.UpdateSystemActivity(1);

    EXPECT_LT(idle.idleNanoseconds(), ns(400ms));
}

// Sets the output's CRTC to a mode of that size at that place, and makes the
// output primary, through RandR; false when the server refuses.
bool makePrimary(const std::string& display, int x, int y, int width, int height)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    free(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
    auto* resources = xcb_randr_get_screen_resources_current_reply(
        c, xcb_randr_get_screen_resources_current(c, root), nullptr);
    bool done = false;
    if (resources && resources->num_outputs > 0 && resources->num_crtcs > 0) {
        const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
        const xcb_randr_crtc_t crtc = xcb_randr_get_screen_resources_current_crtcs(resources)[0];
        const std::string name = std::to_string(width) + "x" + std::to_string(height) + "test";
        xcb_randr_mode_info_t info{};
        info.width = static_cast<uint16_t>(width);
        info.height = static_cast<uint16_t>(height);
        info.name_len = static_cast<uint16_t>(name.size());
        auto* mode = xcb_randr_create_mode_reply(c, xcb_randr_create_mode(c, root, info, name.size(), name.c_str()),
                                                 nullptr);
        if (mode) {
            xcb_randr_add_output_mode(c, output, mode->mode);
            auto* set = xcb_randr_set_crtc_config_reply(
                c,
                xcb_randr_set_crtc_config(c, crtc, XCB_CURRENT_TIME, resources->config_timestamp,
                                          static_cast<int16_t>(x), static_cast<int16_t>(y), mode->mode,
                                          XCB_RANDR_ROTATION_ROTATE_0, 1, &output),
                nullptr);
            xcb_randr_set_output_primary(c, root, output);
            done = set && set->status == XCB_RANDR_SET_CONFIG_SUCCESS;
            free(set);
            free(mode);
        }
    }
    free(resources);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return done;
}

TEST(X11UserInput, ThePrimaryOutputIsTheScreenAndItsChangesAreHeard)
{
    XvfbSession own(false, false);
    XConnection x(own.display().c_str());
    X11UserInput input(x);
    ASSERT_EQ(input.ScreenWidth(), 1280);  // no primary output: the root window

    ASSERT_TRUE(makePrimary(own.display(), 100, 50, 1024, 600));
    ASSERT_EQ(std::system(("DISPLAY=" + own.display() + " xdotool mousemove --sync 1123 649").c_str()), 0);
    nextPass();

    EXPECT_EQ(input.ScreenWidth(), 1024);
    EXPECT_EQ(input.ScreenHeight(), 600);
    EXPECT_EQ(input.MouseX(), 1023);  // the primary output's bottom-right pixel
    EXPECT_EQ(input.MouseY(), 599);
}

// Without the input alarm (an X server without SYNC) nothing tells of input:
// every pass asks, once. (X.Org servers always have SYNC, so the test asks
// for this way.)
TEST(X11UserInput, WithoutTheInputAlarmEachPassAsksOnce)
{
    XConnection x;
    X11UserInput input(x, X11UserInput::Watch::AskEveryPass);
    movePointer(400, 300);
    const PassReading first = readAsAPassDoes(input);
    std::vector<int> requests;
    PassReading last{};
    for (int pass = 0; pass < 3; ++pass) {
        nextPass();
        requests.push_back(requestsDuring(x, [&] { last = readAsAPassDoes(input); }));
    }

    // The pointer and MIT-SCREEN-SAVER's idle time, in one round trip.
    EXPECT_EQ(requests, (std::vector<int>{2, 2, 2}));
    EXPECT_EQ(last.x, 400);
    EXPECT_EQ(last.width, 1280);
    EXPECT_GE(last.idle, first.idle + ns(3 * X11UserInput::kSameMoment));
}

TEST(X11UserInput, WithoutTheAlarmOrScreenSaverTheIdleTimeReadsZeroAndSaysSoOnce)
{
    XvfbSession bare(false, false, {"-extension", "MIT-SCREEN-SAVER"});
    testing::internal::CaptureStderr();

    XConnection x(bare.display().c_str());
    X11UserInput idle(x, X11UserInput::Watch::AskEveryPass);
    const std::uint64_t first = idle.idleNanoseconds();
    nextPass();
    const std::uint64_t second = idle.idleNanoseconds();

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(mentions(said, "no MIT-SCREEN-SAVER extension"), 1) << said;
}

TEST(XConnection, LostConnectionLeavesTheServicesEmptyAndTheProgramRunning)
{
    XvfbSession doomed(false, false);
    XConnection x(doomed.display().c_str());
    X11UserInput input(x);
    X11Processes processes(x);
    std::this_thread::sleep_for(100ms);
    ASSERT_GT(input.idleNanoseconds(), 0u);
    const int pointerX = input.MouseX();

    doomed.killServer();
    testing::internal::CaptureStderr();
    nextPass();
    const std::uint64_t first = input.idleNanoseconds();
    nextPass();
    const std::uint64_t second = input.idleNanoseconds();
    const auto names = processes.runningProcessNames();
    const auto front = processes.frontmostProcessName();
    x.resetScreenSaver();

    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 0u);
    EXPECT_EQ(input.MouseX(), pointerX);  // stays where it was: no arrival on a corner
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(front);
    EXPECT_EQ(mentions(said, "lost the connection to the X display"), 1) << said;
}
}  // namespace
