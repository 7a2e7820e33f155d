#include "platform/host/qt/QuitSignals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/host/qt/UserEvent.h"

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};
// Ignored from the start (nohup), a hangup stays ignored, as nohup promises.
constexpr int kKeptIgnored = SIGHUP;
struct sigaction previousActions[std::size(kQuitSignals)];
int wakeSockets[2] = {-1, -1};  // the handler writes to [1], the loop reads [0]

void onQuitSignal(int) {
    const int saved = errno;
    const char byte = 1;
    // Non-blocking: with the socket full, a quit is pending already.
    [[maybe_unused]] const ssize_t written = ::write(wakeSockets[1], &byte, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeSockets) != 0) return;
    installed_ = true;
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) {
        sigaction(kQuitSignals[i], nullptr, &previousActions[i]);
        const bool ignored = !(previousActions[i].sa_flags & SA_SIGINFO) && previousActions[i].sa_handler == SIG_IGN;
        if (kQuitSignals[i] == kKeptIgnored && ignored) continue;
        sigaction(kQuitSignals[i], &action, nullptr);
    }
}

void QuitSignals::listen() {
    if (!installed_ || notifier_ || !QCoreApplication::instance()) return;
    notifier_ = new QSocketNotifier(wakeSockets[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier_.data(), &QSocketNotifier::activated, notifier_.data(), [] {
        char bytes[64];
        while (::read(wakeSockets[0], bytes, sizeof bytes) > 0) {
        }
        if (!Application::hasCurrent()) return;
        const auto quit = [] { userEvent([] { Application::current().Quit(); }); };
        // A quit before the program's first event waits behind it, so that
        // what start-up opens is closed and saved as at any other quit.
        if (Application::current().started())
            quit();
        else
            Application::current().loop().schedule(0, quit);
    });
}

void QuitSignals::ignoreFromNowOn() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signal : kQuitSignals) sigaction(signal, &ignore, nullptr);
    ignoring_ = true;
}

QuitSignals::~QuitSignals() {
    if (!installed_) return;
    if (!ignoring_) {
        for (std::size_t i = 0; i < std::size(kQuitSignals); ++i) sigaction(kQuitSignals[i], &previousActions[i], nullptr);
    }
    delete notifier_.data();
    for (int& socket : wakeSockets) {
        ::close(socket);
        socket = -1;
    }
}
