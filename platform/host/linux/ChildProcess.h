#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// Commands run as child processes: argv[0] is looked up on PATH; the child
// gets /dev/null as input and none of the program's other descriptors.

// Runs the command and waits for its end; its exit status (or -1 when it could
// not be started).
int runChildToEnd(const std::vector<std::string>& argv);

// A command running in the background in a process group of its own. It gets
// SIGTERM when the program dies (PR_SET_PDEATHSIG), so it never outlives it.
class BackgroundChild {
public:
    explicit BackgroundChild(const std::vector<std::string>& argv);
    ~BackgroundChild();
    BackgroundChild(const BackgroundChild&) = delete;
    BackgroundChild& operator=(const BackgroundChild&) = delete;

    bool running();
    // Ends the command and whatever it started in its group, and reaps it.
    void end();

private:
    pid_t pid_ = -1;
};
