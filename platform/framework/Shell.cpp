#include "platform/framework/Shell.h"

#include "platform/framework/Application.h"

Shell::~Shell() { Close(); }

void Shell::Execute(const std::string& commandLine) {
    ShellService& shell = Application::current().platform().shell;
    if (mode_ == 0) {
        shell.runToEnd(commandLine);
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
