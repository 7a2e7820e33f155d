#pragma once

#include "platform/services/Processes.h"

// Running processes and the frontmost one as the test sets them; counts the
// queries, so a test can show which work a pass does.
class FakeProcesses : public ProcessService {
public:
    void setRunning(std::vector<std::string> names) { names_ = std::move(names); }
    void setFrontmost(std::optional<std::string> name) { front_ = std::move(name); }
    std::vector<std::string> runningProcessNames() const override {
        ++walkCount_;
        return names_;
    }
    std::optional<std::string> frontmostProcessName() const override {
        ++frontmostCount_;
        return front_;
    }
    int walkCount() const { return walkCount_; }
    int frontmostCount() const { return frontmostCount_; }

private:
    std::vector<std::string> names_;
    std::optional<std::string> front_;
    mutable int walkCount_ = 0;
    mutable int frontmostCount_ = 0;
};
