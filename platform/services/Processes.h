#pragma once

#include <optional>
#include <string>
#include <vector>

// The user's running applications, by name.
class ProcessService {
public:
    virtual ~ProcessService() = default;
    // Every running process's name, in walk order.
    virtual std::vector<std::string> runningProcessNames() const = 0;
    // The frontmost process's name; none when no process is in front.
    virtual std::optional<std::string> frontmostProcessName() const = 0;
};
