#pragma once

#include <functional>
#include <memory>
#include <string>

// A command started in the background; ends when closed or destroyed.
class BackgroundRun {
public:
    virtual ~BackgroundRun() = default;
    virtual bool IsRunning() const = 0;
    virtual void Close() = 0;
};

// What became of a line run to its end: 0 when it did what it says; else its
// exit status, or kShellFailed where the system refused it or it could not
// be carried out (it will not happen); or kShellNoAnswer where it was asked
// and gave no answer within its bound, so that it may still happen.
constexpr int kShellDone = 0;
constexpr int kShellFailed = 1;
constexpr int kShellNoAnswer = -1;

// Runs the program's command lines.
class ShellService {
public:
    virtual ~ShellService() = default;
    // Where a line gave kShellNoAnswer, its answer may still come: if it
    // does, the service calls this, once, with what became of the line
    // (kShellDone or kShellFailed), as an event of the loop on its thread,
    // which may come while another line runs to its end. It is never called
    // once the service is gone.
    using LateAnswer = std::function<void(int errorCode)>;
    // Runs the line to its end; its error code (above). Output is not
    // reported. `late` hears an answer that comes after kShellNoAnswer; may
    // be empty.
    virtual int runToEnd(const std::string& commandLine, LateAnswer late) = 0;
    int runToEnd(const std::string& commandLine) { return runToEnd(commandLine, {}); }
    // Starts the line in the background and returns at once.
    virtual std::unique_ptr<BackgroundRun> startBackground(const std::string& commandLine) = 0;
};
