// Maps top-level windows for the EWMH process tests, one per argument group
// ("--" between groups), each group a list of key=value:
//   class=NAME      WM_CLASS class part (none when absent)
//   machine=HOST    WM_CLIENT_MACHINE (this host when absent; "-" for none)
//   pid=N           _NET_WM_PID (this process when absent; 0 for none)
//   type=dock|desktop   _NET_WM_WINDOW_TYPE
//   skip-taskbar    _NET_WM_STATE_SKIP_TASKBAR
// Writes each window's id on descriptor 3 once the window manager lists it,
// then holds the windows until its input ends.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/fixtures/ClientList.h"

namespace {
void setAtom(Display* d, Window w, const char* property, const char* value)
{
    Atom atom = XInternAtom(d, value, False);
    XChangeProperty(d, w, XInternAtom(d, property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&atom), 1);
}

Window makeWindow(Display* d, const std::map<std::string, std::string>& spec)
{
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 200, 100, 0, 0, 0);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    auto machine = spec.count("machine") ? spec.at("machine") : std::string(host);
    if (machine != "-") {
        XTextProperty text{};
        char* value = machine.data();
        XStringListToTextProperty(&value, 1, &text);
        XSetWMClientMachine(d, w, &text);
        XFree(text.value);
    }
    long pid = spec.count("pid") ? std::stol(spec.at("pid")) : static_cast<long>(getpid());
    if (pid != 0)
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&pid), 1);
    if (spec.count("class")) {
        std::string name = "helper";
        std::string cls = spec.at("class");
        XClassHint hint{name.data(), cls.data()};
        XSetClassHint(d, w, &hint);
    }
    if (spec.count("type"))
        setAtom(d, w, "_NET_WM_WINDOW_TYPE",
                spec.at("type") == "dock" ? "_NET_WM_WINDOW_TYPE_DOCK" : "_NET_WM_WINDOW_TYPE_DESKTOP");
    if (spec.count("skip-taskbar"))
        setAtom(d, w, "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR");
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}
}  // namespace

int main(int argc, char** argv)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 1;
    std::vector<std::map<std::string, std::string>> specs(1);
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--") {
            specs.emplace_back();
            continue;
        }
        auto eq = arg.find('=');
        specs.back()[arg.substr(0, eq)] = eq == std::string::npos ? "" : arg.substr(eq + 1);
    }
    for (const auto& spec : specs) {
        Window w = makeWindow(d, spec);
        for (int tries = 0; tries < 1000 && !inClientList(d, w); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        dprintf(3, "%lu\n", w);
    }
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    XCloseDisplay(d);
    return 0;
}
