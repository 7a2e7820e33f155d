#pragma once

#include <optional>
#include <string>

#include "platform/services/Processes.h"

class XConnection;

// The user's applications as the window manager lists them (EWMH): the
// managed windows of _NET_CLIENT_LIST, less docks, desktops and windows kept
// off the taskbar, one entry per process in list order; the frontmost is the
// owner of _NET_ACTIVE_WINDOW.
// A window names its process by its class (the class part of WM_CLASS), else
// by the file name of the executable of its _NET_WM_PID, else by that
// process's /proc comm. A pid counts only for a window of this machine
// (WM_CLIENT_MACHINE); a window from elsewhere is an entry of its own.
// The frontmost is looked up when asked, and only after the root window told
// of a change of _NET_ACTIVE_WINDOW; its owner's name, only when the window
// itself changed or told of a change of a property that names it (a program
// may set its class after its window is mapped and active). Asked again
// before, it costs the X server nothing.
class X11Processes : public ProcessService {
public:
    explicit X11Processes(XConnection& x);
    ~X11Processes() override;
    X11Processes(const X11Processes&) = delete;
    X11Processes& operator=(const X11Processes&) = delete;

    std::vector<std::string> runningProcessNames() const override;
    std::optional<std::string> frontmostProcessName() const override;

private:
    struct Owner;
    Owner ownerOf(unsigned long window) const;
    void hearPropertiesOf(unsigned long window) const;

    XConnection& x_;
    std::string hostName_;
    unsigned long activeAtom_ = 0;
    unsigned long pidAtom_ = 0;
    // The frontmost as last looked up; stale until the first look, after each
    // change of the active window and after each change of its naming properties.
    mutable bool activeChanged_ = true;
    mutable bool ownerChanged_ = false;
    mutable unsigned long active_ = 0;
    mutable std::optional<std::string> frontmost_;
};
