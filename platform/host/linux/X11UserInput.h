#pragma once

#include <chrono>
#include <cstdint>

#include <xcb/xcb.h>

#include "platform/host/linux/Notice.h"
#include "platform/services/IdleTime.h"
#include "platform/services/PointerScreen.h"

class XConnection;

// What the X server knows of the user's input: the pointer and the main
// screen in device pixels (root-window coordinates, with the primary output's
// top-left pixel as the origin, so that its corners are its edge pixels at
// any scale), and the time since the last input.
//
// The pointer cannot move without input, so nothing is asked while no input
// has come since the last answer: a SYNC alarm on the server's IDLETIME
// counter sends one event when input resumes, and meanwhile the idle time is
// the last answer plus the time since. After input, one round trip brings the
// pointer and the idle time together (and re-arms the alarm first, so that no
// input slips between the two). Reads within kSameMoment of the first (the
// steps of one pass) share its answer. Our own activity reports count as input.
// Without SYNC (or told to ask every pass) each read after kSameMoment asks
// again, in one round trip, with the idle time from MIT-SCREEN-SAVER; without
// that too the idle time reads 0.
// The screen is measured once, and again after RandR or the root window tell
// of a change. Without a display (or once it is lost) the idle time reads 0
// and the pointer stays where it was last seen.
class X11UserInput : public PointerScreenService, public IdleTimeService {
public:
    static constexpr std::chrono::milliseconds kSameMoment{100};
    enum class Watch { InputAlarm, AskEveryPass };

    explicit X11UserInput(XConnection& x, Watch watch = Watch::InputAlarm);
    ~X11UserInput() override;
    X11UserInput(const X11UserInput&) = delete;
    X11UserInput& operator=(const X11UserInput&) = delete;

    int MouseX() const override;
    int MouseY() const override;
    int ScreenWidth() const override;
    int ScreenHeight() const override;
    std::uint64_t idleNanoseconds() const override;

private:
    using Clock = std::chrono::steady_clock;
    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };

    void refresh() const;
    void ask() const;
    void measureScreen() const;
    void hear(const xcb_generic_event_t& event) const;

    XConnection& x_;
    std::uint32_t alarm_ = 0;        // none without SYNC
    std::uint32_t idleCounter_ = 0;  // the IDLETIME system counter
    bool screenSaver_ = false;       // MIT-SCREEN-SAVER, for the idle time without SYNC
    bool randr_ = false;             // RandR 1.2 or later: change events and outputs
    bool primaryOutput_ = false;     // RandR 1.3 or later: the primary output
    std::uint8_t syncEvents_ = 0;    // the extensions' first event codes
    std::uint8_t randrEvents_ = 0;

    // What is known, and since when.
    mutable bool inputSince_ = true;  // input may have come since the last answer
    mutable bool screenChanged_ = true;
    mutable bool checked_ = false;
    mutable Clock::time_point checkedAt_;
    mutable std::uint64_t activityReportsSeen_ = 0;
    mutable int pointerX_ = -1;  // off every screen until the first answer
    mutable int pointerY_ = -1;
    mutable Rect screen_;
    mutable bool idleKnown_ = false;
    mutable std::uint64_t idleMilliseconds_ = 0;
    mutable Clock::time_point answeredAt_;
    OnceNotice notice_;
};
