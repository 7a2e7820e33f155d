#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Shell.h"

class FakeEventLoop;

// Records every command line in order. A background run stays running until
// the program closes it or the test ends it (endBackground: it died alone).
// A line run to its end ends at once, unless the test has given it a script
// (whileRunning): then it runs as long as the script, in a nested loop. It
// ends with error code 0 unless the test has given the line another
// (answerWith), or leaves it unanswered to answer it later (leaveUnanswered,
// answerLate).
class FakeShell : public ShellService {
public:
    explicit FakeShell(FakeEventLoop& loop) : loop_(loop) {}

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

    using ShellService::runToEnd;
    int runToEnd(const std::string& commandLine, LateAnswer late) override;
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
    // The next run of `line` to its end lasts while `script` runs, as the
    // lock does while it waits for the screen locker: recorded when it
    // starts, it runs the script in a nested loop of the fake loop with the
    // scheduled calls held (FakeEventLoop::runCommand).
    void whileRunning(const std::string& line, std::function<void()> script) { scripts_[line] = std::move(script); }
    // Every later run of `line` to its end gives `errorCode` (ShellService's
    // codes: kShellFailed for a refusal, kShellNoAnswer for a call left
    // unanswered, an exit status), until the test answers otherwise.
    void answerWith(const std::string& line, int errorCode) { errorCodes_[line] = errorCode; }
    // The next run of `line` to its end gives kShellNoAnswer, as a Suspend
    // that logind has not answered within the bound; its answer comes when
    // the test says (answerLate).
    void leaveUnanswered(const std::string& line) { unansweredLines_.push_back(line); }
    // The earliest run left unanswered gets its answer now, `errorCode`
    // (kShellDone or kShellFailed): at any moment the test chooses, also while
    // another line runs to its end, as logind's late reply comes on the host.
    // Throws std::logic_error when no run waits for an answer.
    void answerLate(int errorCode);
    // Runs left unanswered that have not had their answer yet.
    std::size_t unansweredCount() const { return unanswered_.size(); }

private:
    FakeEventLoop& loop_;
    std::map<std::string, std::function<void()>> scripts_;
    std::map<std::string, int> errorCodes_;
    std::vector<std::string> unansweredLines_;  // to leave unanswered when they run
    std::deque<LateAnswer> unanswered_;         // runs left unanswered, earliest first
    std::vector<Command> commands_;
    std::vector<std::shared_ptr<Run>> runs_;
};
