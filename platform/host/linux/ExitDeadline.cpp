/*
 * Ends the process after a grace period by arming a one-shot SIGALRM timer whose handler calls
 * _exit with the stored status.
 */
#include "platform/host/linux/ExitDeadline.h"

#include <sys/time.h>
#include <unistd.h>

#include <signal.h>

namespace {

volatile sig_atomic_t exitStatus = 0;

void onDeadline(int) { _exit(exitStatus); }

}  // namespace

void armExitDeadline(int status, std::chrono::milliseconds grace)
{
    exitStatus = status;
    struct sigaction action = {};
    action.sa_handler = onDeadline;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    // This thread takes it if every other blocks it.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, nullptr);
    // Splits the grace into seconds and microseconds: 1500 ms becomes 1 s and 500000 µs;
    // it_interval stays zero, so the timer fires once.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(grace).count();
    itimerval timer = {};
    timer.it_value.tv_sec = static_cast<time_t>(micros / 1000000);
    timer.it_value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    setitimer(ITIMER_REAL, &timer, nullptr);
}
