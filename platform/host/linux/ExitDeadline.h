#pragma once

#include <chrono>

// The end of the process, once the program has quit and saved: the ordinary
// teardown runs, and should anything in it wait for ever (Qt's D-Bus thread
// parked in a connect to a daemon that never answers, waited for by Qt's
// global destructor), a timer signal ends the process with the program's
// status when kExitGrace has passed, whatever any thread is doing. The
// handler only calls _exit, which is safe in a signal handler; arming it
// again sets a new status and deadline.
constexpr std::chrono::milliseconds kExitGrace{1500};

void armExitDeadline(int status, std::chrono::milliseconds grace = kExitGrace);
