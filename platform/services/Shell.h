#pragma once

#include <memory>
#include <string>

// A command started in the background; ends when closed or destroyed.
class BackgroundRun {
public:
    virtual ~BackgroundRun() = default;
    virtual bool IsRunning() const = 0;
    virtual void Close() = 0;
};

// Runs the program's command lines.
class ShellService {
public:
    virtual ~ShellService() = default;
    // Runs the line to its end; output and status are not reported.
    virtual void runToEnd(const std::string& commandLine) = 0;
    // Starts the line in the background and returns at once.
    virtual std::unique_ptr<BackgroundRun> startBackground(const std::string& commandLine) = 0;
};
