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
        errorCode_ = shell.runToEnd(commandLine, lateAnswer());
        return;
    }
    // One background command per shell: a new start ends the previous one.
    Close();
    run_ = shell.startBackground(commandLine);
}

// The handler as the service calls it: an event of this application, held
// while a command runs to its end, dropped once the application quits or
// another has taken its place.
ShellService::LateAnswer Shell::lateAnswer() const {
    if (!onLateAnswer) return {};
    return [serial = Application::current().serial(), handler = onLateAnswer](int errorCode) {
        if (!Application::hasCurrent() || Application::current().serial() != serial) return;
        Application::current().afterCommand([handler, errorCode] { handler(errorCode); });
    };
}

bool Shell::IsRunning() const { return run_ != nullptr && run_->IsRunning(); }

void Shell::Close() {
    if (run_ != nullptr && run_->IsRunning()) run_->Close();
}
