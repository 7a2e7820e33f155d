#pragma once

#include <memory>
#include <string>

#include "platform/services/Shell.h"

// The framework's shell command runner. Mode 0 runs a command to its end;
// modes 1 and 2 start it in the background, where IsRunning tests it and Close
// ends it. A background command ends with its Shell. Once the application
// quits, Execute runs nothing.
class Shell {
public:
    Shell() = default;
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    int Mode() const { return mode_; }
    void setMode(int mode) { mode_ = mode; }
    void Execute(const std::string& commandLine);
    bool IsRunning() const;
    void Close();

private:
    int mode_ = 0;
    std::unique_ptr<BackgroundRun> run_;
};
