#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/services/Shell.h"

// The framework's shell command runner. Mode 0 runs a command to its end;
// modes 1 and 2 start it in the background, where IsRunning tests it and Close
// ends it. A background command ends with its Shell. Once the application
// quits, Execute runs nothing. ErrorCode tells what became of the last line
// run to its end: 0 when it did what it says, kNoAnswer when it was sent and
// not answered in time (it may still take effect), any other value when it
// failed or was refused, or did not run at all. A line reported kNoAnswer
// may get its answer later: onLateAnswer, where set when the line ran, then
// hears it.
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
    int ErrorCode() const { return errorCode_; }

    static constexpr int kNoAnswer = kShellNoAnswer;

    // Raised as an event of its own when a line run to its end that gave
    // kNoAnswer is answered after all, with the answer's error code (0 when
    // it did what it says); after the command that runs then has ended, and
    // also once this Shell is gone. Never once the application quits.
    std::function<void(int errorCode)> onLateAnswer;

private:
    ShellService::LateAnswer lateAnswer() const;

    int mode_ = 0;
    int errorCode_ = 0;
    std::unique_ptr<BackgroundRun> run_;
};
