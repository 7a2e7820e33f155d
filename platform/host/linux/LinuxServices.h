#pragma once

#include <functional>
#include <memory>

#include <QMetaObject>

#include "platform/host/linux/NestedWait.h"

struct Buses;
class ClockService;
class LinuxShell;
class IdleTimeService;
class PointerScreenService;
class PowerManagerService;
class ShellService;
class ProcessService;
class WakeService;
class VersionService;
class XConnection;
class X11UserInput;

// The services the Linux host provides beside the Qt views' own: clock,
// pointer and screen, idle time, power manager, shell, processes, wake
// notifier and version query.
// Make it after the QApplication (D-Bus and Xlib's error handlers need it
// first) and keep it for the life of the program; it opens its own X
// connection on $DISPLAY and uses the system and session buses of `buses`
// (keep them longer). Whatever is missing (no display, no bus, no logind) is
// said once on standard error and the services answer without it; what comes
// late (a bus that answers late) comes in when it does.
class LinuxServices {
public:
    explicit LinuxServices(Buses& buses);
    ~LinuxServices();
    LinuxServices(const LinuxServices&) = delete;
    LinuxServices& operator=(const LinuxServices&) = delete;

    ClockService& clock() { return *clock_; }
    PointerScreenService& pointer();
    IdleTimeService& idle();
    PowerManagerService& power() { return *power_; }
    ShellService& shell();
    ProcessService& processes() { return *processes_; }
    WakeService& wake() { return *wake_; }
    VersionService& version() { return *version_; }

    // Runs each wait of a command for the system (the shell's lock waits for
    // the screen locker) as a nested loop of the host's event loop, which
    // holds back the program's events and which a quit ends.
    void setCommandWait(NestedWait wait);

private:
    std::unique_ptr<XConnection> x_;  // first: it outlives the services using it
    QMetaObject::Connection wakes_;    // tells x_ each time the event loop is about to wait
    std::unique_ptr<ClockService> clock_;
    std::unique_ptr<X11UserInput> input_;  // pointer, screen and idle time
    std::unique_ptr<PowerManagerService> power_;
    std::unique_ptr<LinuxShell> shell_;
    std::unique_ptr<ProcessService> processes_;
    std::unique_ptr<WakeService> wake_;
    std::unique_ptr<VersionService> version_;
};
