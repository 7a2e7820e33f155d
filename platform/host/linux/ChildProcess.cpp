/*
 * Starts commands with fork and execvp and collects their status with waitpid. runChildToEnd waits
 * for the end at once, while BackgroundChild keeps the pid, polls it in running() and kills its
 * whole process group in end(), which its destructor also calls; pid_ at -1 marks a child that was
 * never started or is already reaped.
 */
#include "platform/host/linux/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace {
pid_t spawn(const std::vector<std::string>& argv, bool background)
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork so the child can tell, once the death signal is armed, whether it has
    // already been handed to another parent.
    const pid_t parent = getpid();
    // Opened once in the parent; O_CLOEXEC keeps it out of other children, and dup2 gives the
    // child a stdin copy without that flag.
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec: the program has threads.
        if (background) {
            setpgid(0, 0);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)  // the program died before the line above
                _exit(127);
        }
        if (input >= 0)
            dup2(input, STDIN_FILENO);
        // Closes every descriptor from 3 up, the /dev/null one included, so only stdin, stdout and
        // stderr reach the command.
        close_range(3, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        // The child inherits the forking thread's signal mask and an ignored SIGPIPE would survive
        // exec, so both are reset for the command.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (input >= 0)
        close(input);
    if (pid > 0 && background)
        setpgid(pid, pid);  // also here, so the group exists before end() can signal it
    return pid;
}

int reap(pid_t pid, int options)
{
    int status = 0;
    pid_t done;
    do {
        done = waitpid(pid, &status, options);
    } while (done < 0 && errno == EINTR);
    if (done == 0)
        return -2;  // still running
    if (done < 0)
        return -1;
    // A child killed by SIGKILL (9) gives 128 + 9 = 137; -1 and -2 stay apart from every real
    // status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
}  // namespace

int runChildToEnd(const std::vector<std::string>& argv)
{
    const pid_t pid = spawn(argv, false);
    return pid < 0 ? -1 : reap(pid, 0);
}

BackgroundChild::BackgroundChild(const std::vector<std::string>& argv) : pid_(spawn(argv, true)) {}

BackgroundChild::~BackgroundChild()
{
    end();
}

bool BackgroundChild::running()
{
    // Any answer but -2, an exit or a waitpid error, means the pid is gone, so it is forgotten.
    if (pid_ > 0 && reap(pid_, WNOHANG) != -2)
        pid_ = -1;
    return pid_ > 0;
}

void BackgroundChild::end()
{
    if (pid_ <= 0)
        return;
    // The negative pid signals the whole group that spawn made with the child as its leader.
    kill(-pid_, SIGKILL);
    reap(pid_, 0);
    pid_ = -1;
}
