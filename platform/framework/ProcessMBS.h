#pragma once

#include <string>
#include <vector>

// A cursor over the running processes: walk them all, or stand on the frontmost.
class ProcessMBS {
public:
    bool GetFirstProcess();
    bool GetNextProcess();
    bool GetFrontProcess();
    // The name of the process the cursor stands on; empty when none.
    std::string Name() const;

private:
    std::vector<std::string> names_;
    std::size_t position_ = 0;
    bool onProcess_ = false;
};
