/*
 * Fakes the shell for tests. Every command is logged in commands_. Each background run shares a
 * Run record with the handle given to the program, so the test can watch or end it. A run to its
 * end is answered from the test's script, then its unanswered lines, then its error codes, in that
 * order.
 */
#include "platform/fake/FakeShell.h"

#include <algorithm>
#include <stdexcept>

#include "platform/fake/FakeEventLoop.h"

namespace {

class FakeBackgroundRun : public BackgroundRun {
public:
    explicit FakeBackgroundRun(std::shared_ptr<FakeShell::Run> run) : run_(std::move(run)) {}
    // A run the program lets go of ends with it, as the real one does.
    ~FakeBackgroundRun() override { run_->running = false; }
    bool IsRunning() const override { return run_->running; }
    void Close() override {
        // A run that has already ended, by the test or otherwise, is not marked as closed by the
        // program.
        if (!run_->running) return;
        run_->running = false;
        run_->closedByProgram = true;
    }

private:
    std::shared_ptr<FakeShell::Run> run_;
};

std::vector<std::string> linesWhere(const std::vector<FakeShell::Command>& commands, bool background) {
    std::vector<std::string> lines;
    for (const auto& command : commands) {
        if (command.background == background) lines.push_back(command.line);
    }
    return lines;
}

}  // namespace

int FakeShell::runToEnd(const std::string& commandLine, LateAnswer late) {
    commands_.push_back({commandLine, false});
    auto script = scripts_.find(commandLine);
    if (script != scripts_.end()) {
        // The script is moved out and erased before it runs, so it is used only once and may
        // itself queue another script for the same line.
        std::function<void()> run = std::move(script->second);
        scripts_.erase(script);
        loop_.runCommand(run);
    }
    auto unanswered = std::find(unansweredLines_.begin(), unansweredLines_.end(), commandLine);
    if (unanswered != unansweredLines_.end()) {
        unansweredLines_.erase(unanswered);
        unanswered_.push_back(std::move(late));
        // The late callback is kept for answerLate, and any error code set for the line is not
        // consulted.
        return kShellNoAnswer;
    }
    auto errorCode = errorCodes_.find(commandLine);
    return errorCode == errorCodes_.end() ? kShellDone : errorCode->second;
}

void FakeShell::answerLate(int errorCode) {
    if (unanswered_.empty()) throw std::logic_error("FakeShell::answerLate: no run waits for an answer");
    LateAnswer late = std::move(unanswered_.front());
    // The callback is popped before the call, so it may itself run or answer further lines.
    unanswered_.pop_front();
    if (late) late(errorCode);
}

std::unique_ptr<BackgroundRun> FakeShell::startBackground(const std::string& commandLine) {
    commands_.push_back({commandLine, true});
    auto run = std::make_shared<Run>();
    run->line = commandLine;
    runs_.push_back(run);
    return std::make_unique<FakeBackgroundRun>(run);
}

std::vector<std::string> FakeShell::runToEndLines() const { return linesWhere(commands_, false); }

std::vector<std::string> FakeShell::backgroundLines() const { return linesWhere(commands_, true); }

std::size_t FakeShell::runningBackgroundCount() const {
    return static_cast<std::size_t>(std::count_if(runs_.begin(), runs_.end(), [](const auto& run) { return run->running; }));
}
