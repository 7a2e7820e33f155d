#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/services/Shell.h"

// Records every command line in order. A background run stays running until
// the program closes it or the test ends it (endBackground: it died alone).
class FakeShell : public ShellService {
public:
    struct Command {
        std::string line;
        bool background = false;
    };
    // One background run as the test sees it.
    struct Run {
        std::string line;
        bool running = true;
        bool closedByProgram = false;
    };

    void runToEnd(const std::string& commandLine) override;
    std::unique_ptr<BackgroundRun> startBackground(const std::string& commandLine) override;

    // Every line, run to its end or started in the background, in order.
    const std::vector<Command>& commands() const { return commands_; }
    std::vector<std::string> runToEndLines() const;
    std::vector<std::string> backgroundLines() const;
    // Background runs in the order started.
    const Run& backgroundRun(std::size_t index) const { return *runs_.at(index); }
    std::size_t backgroundCount() const { return runs_.size(); }
    std::size_t runningBackgroundCount() const;
    // The background run ends on its own.
    void endBackground(std::size_t index) { runs_.at(index)->running = false; }

private:
    std::vector<Command> commands_;
    std::vector<std::shared_ptr<Run>> runs_;
};
