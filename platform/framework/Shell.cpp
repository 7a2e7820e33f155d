#include "platform/framework/Shell.h"

#include "platform/framework/Application.h"

Shell::~Shell() { Close(); }

void Shell::Execute(const std::string& commandLine) {
    Application& app = Application::current();
    // Once the application quits nothing more runs: a sleep whose lock wait
    // a quit ended must not follow the program out.
    if (app.quitting()) {
        errorCode_ = kShellFailed;
        return;
    }
    ShellService& shell = app.platform().shell;
    if (mode_ == 0) {
        Application::CommandScope running;
        errorCode_ = shell.runToEnd(commandLine);
        return;
    }
    // One background command per shell: a new start ends the previous one.
    Close();
    run_ = shell.startBackground(commandLine);
}

bool Shell::IsRunning() const { return run_ != nullptr && run_->IsRunning(); }

void Shell::Close() {
    if (run_ != nullptr && run_->IsRunning()) run_->Close();
}
