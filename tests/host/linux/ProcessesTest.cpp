#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/linux/X11Processes.h"
#include "platform/host/linux/XConnection.h"
#include "tests/host/linux/XTestDisplay.h"

// Xlib last: its macros would rename words in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
const std::string kHelperName = "slumbrix_test_window";

// The id of a window that existed and is gone.
unsigned long destroyedWindow()
{
    Display* d = XOpenDisplay(nullptr);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return w;
}

class ProcessesTest : public testing::Test {
protected:
    void TearDown() override
    {
        helpers_.clear();
        for (pid_t pid : zombies_)
            waitpid(pid, nullptr, 0);
    }

    // Maps the windows of one process (argument groups as the helper takes
    // them) and returns their ids once the window manager lists them all.
    std::vector<unsigned long> windowsOfOneProcess(const std::vector<std::string>& groups)
    {
        std::vector<std::string> argv{SLUMBRIX_TEST_WINDOW};
        for (const std::string& group : groups) {
            if (argv.size() > 1)
                argv.push_back("--");
            for (size_t start = 0; start < group.size();) {
                size_t end = group.find(' ', start);
                if (end == std::string::npos)
                    end = group.size();
                argv.push_back(group.substr(start, end - start));
                start = end + 1;
            }
        }
        helpers_.push_back(std::make_unique<TestProcess>(argv, true));
        std::vector<unsigned long> ids;
        for (size_t i = 0; i < groups.size(); ++i)
            ids.push_back(std::stoul(helpers_.back()->readReport()));
        return ids;
    }

    // A process that has ended but is not reaped yet: its /proc entry has a
    // comm but no executable.
    pid_t zombieNamed(const char* comm)
    {
        const pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_NAME, comm);
            _exit(0);
        }
        zombies_.push_back(pid);
        waitid(P_PID, static_cast<id_t>(pid), nullptr, WEXITED | WNOWAIT);
        return pid;
    }

    // Asks the window manager to activate the window and waits until the X
    // server holds it as the root's _NET_ACTIVE_WINDOW.
    void activateOnServer(unsigned long window)
    {
        ASSERT_EQ(std::system(("xdotool windowactivate --sync " + std::to_string(window)).c_str()), 0);
        ASSERT_TRUE(waitFor(10000, [&] { return activeWindowOnServer() == window; }))
            << "window " << window << " did not become active";
    }

    // Activates the window; the services' connection has the events of the
    // change in its queue then.
    void activate(unsigned long window)
    {
        activateOnServer(window);
        roundTrip(x);
    }

    // The root's _NET_ACTIVE_WINDOW as the server holds it now; 0 without one.
    static unsigned long activeWindowOnServer()
    {
        Display* d = XOpenDisplay(nullptr);
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        unsigned long window = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                               XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
            data && format == 32 && count == 1)
            window = *reinterpret_cast<const unsigned long*>(data);
        if (data)
            XFree(data);
        XCloseDisplay(d);
        return window;
    }

    // Sets the root's _NET_ACTIVE_WINDOW directly, as no window manager would;
    // the services' connection has the event of the change in its queue then.
    void setActiveWindowProperty(std::optional<unsigned long> window)
    {
        Display* d = XOpenDisplay(nullptr);
        Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        if (window)
            XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&*window), 1);
        else
            XDeleteProperty(d, DefaultRootWindow(d), active);
        XCloseDisplay(d);
        roundTrip(x);
    }

    // Waits until the services' X socket holds, still unread, the root
    // window's notice of a change of _NET_ACTIVE_WINDOW.
    bool activeChangeWaitsInTheSocket()
    {
        Display* d = XOpenDisplay(nullptr);
        const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
        XCloseDisplay(d);
        const int fd = xcb_get_file_descriptor(x.xcb());
        return waitFor(10000, [&] {
            // Nothing is asked meanwhile, so the socket holds events alone, 32 bytes each.
            unsigned char bytes[32 * 128];
            const ssize_t got = recv(fd, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
            for (ssize_t at = 0; at + 32 <= got; at += 32) {
                std::uint32_t window = 0;
                std::uint32_t atom = 0;
                std::memcpy(&window, bytes + at + 4, 4);
                std::memcpy(&atom, bytes + at + 8, 4);
                if ((bytes[at] & 0x7f) == XCB_PROPERTY_NOTIFY && window == x.root() && atom == active)
                    return true;
            }
            return false;
        });
    }

    // Gives a window a class, as its program would after mapping it; the
    // services' connection has whatever event that brings in its queue then.
    void setClass(unsigned long window, const char* cls)
    {
        Display* d = XOpenDisplay(nullptr);
        std::string name = "helper";
        std::string value = cls;
        XClassHint hint{name.data(), value.data()};
        XSetClassHint(d, window, &hint);
        XCloseDisplay(d);
        roundTrip(x);
    }

    XConnection x;
    X11Processes processes{x};

private:
    std::vector<std::unique_ptr<TestProcess>> helpers_;
    std::vector<pid_t> zombies_;
};

TEST_F(ProcessesTest, WalkNamesEachApplicationOnceInListOrder)
{
    const pid_t zombie = zombieNamed("zombiecomm");
    windowsOfOneProcess({"class=Alpha", "class=Gamma"});  // named by its first window
    windowsOfOneProcess({"class=Beta"});
    windowsOfOneProcess({"type=dock class=Docky", "type=desktop class=Desk", "skip-taskbar class=Skippy"});
    windowsOfOneProcess({""});                                       // no class: the executable
    windowsOfOneProcess({"pid=" + std::to_string(zombie)});          // no executable: comm
    windowsOfOneProcess({"class=Remote machine=elsewhere.example", "class=Remote machine=elsewhere.example"});
    windowsOfOneProcess({"class=Twin"});
    windowsOfOneProcess({"class=Twin"});
    windowsOfOneProcess({"skip-taskbar class=Hidden", "class=Shown"});
    windowsOfOneProcess({"class=Unmarked machine=-"});               // no machine: the pid is not trusted

    EXPECT_EQ(processes.runningProcessNames(),
              (std::vector<std::string>{"Alpha", "Beta", kHelperName, "zombiecomm", "Remote", "Remote", "Twin",
                                        "Twin", "Shown", "Unmarked"}));
}

TEST_F(ProcessesTest, FrontmostIsTheActiveWindowsProcessNamedAsInTheWalk)
{
    const auto alpha = windowsOfOneProcess({"class=Alpha"});
    const auto unnamed = windowsOfOneProcess({""});

    activate(alpha.front());
    EXPECT_EQ(processes.frontmostProcessName(), "Alpha");

    activate(unnamed.front());
    EXPECT_EQ(processes.frontmostProcessName(), kHelperName);
    EXPECT_EQ(processes.runningProcessNames(), (std::vector<std::string>{"Alpha", kHelperName}));
}

TEST_F(ProcessesTest, FrontmostIsLookedUpOnlyWhenTheActiveWindowChanges)
{
    const auto alpha = windowsOfOneProcess({"class=Alpha"});
    const auto beta = windowsOfOneProcess({"class=Beta"});
    activate(alpha.front());
    ASSERT_EQ(processes.frontmostProcessName(), "Alpha");

    std::vector<std::optional<std::string>> unchanged;
    const int requests = requestsDuring(x, [&] {
        for (int pass = 0; pass < 3; ++pass)
            unchanged.push_back(processes.frontmostProcessName());
    });
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(unchanged, (std::vector<std::optional<std::string>>(3, "Alpha")));

    activate(beta.front());
    EXPECT_EQ(processes.frontmostProcessName(), "Beta");
}

// A program may name its window only after the window is mapped and active:
// the name follows once the window's properties change, with no change of the
// active window.
struct LateClassCase {
    const char* name;
    const char* traits;                  // the window's as it maps
    std::optional<std::string> before;  // its name before the class is set
};

class LateClassTest : public ProcessesTest, public testing::WithParamInterface<LateClassCase> {};
void PrintTo(const LateClassCase& c, std::ostream* out) { *out << c.name; }

TEST_P(LateClassTest, TheActiveWindowIsNamedAgainWhenItsClassIsSet)
{
    const auto window = windowsOfOneProcess({GetParam().traits}).front();
    activate(window);
    ASSERT_EQ(processes.frontmostProcessName(), GetParam().before);

    setClass(window, "Late");

    EXPECT_EQ(processes.frontmostProcessName(), "Late");
    EXPECT_EQ(requestsDuring(x, [&] { processes.frontmostProcessName(); }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LateClassTest,
    testing::Values(LateClassCase{"NoOwner", "pid=0 machine=-", std::nullopt},
                    LateClassCase{"NamedByItsExecutable", "", kHelperName}),
    [](const auto& info) { return std::string(info.param.name); });

// Told of the event loop's wakes, the connection reads the X socket once per
// wake: a change that arrives after that read is heard at the next wake.
TEST_F(ProcessesTest, OneReadOfTheSocketPerWakeOfTheLoop)
{
    const auto alpha = windowsOfOneProcess({"class=Alpha"});
    const auto beta = windowsOfOneProcess({"class=Beta"});
    activate(alpha.front());
    x.nextWake();
    ASSERT_EQ(processes.frontmostProcessName(), "Alpha");

    activateOnServer(beta.front());
    ASSERT_TRUE(activeChangeWaitsInTheSocket());
    EXPECT_EQ(processes.frontmostProcessName(), "Alpha");
    x.nextWake();
    EXPECT_EQ(processes.frontmostProcessName(), "Beta");
}

struct NoFrontCase {
    const char* name;
    std::function<std::optional<unsigned long>()> active;  // nullopt: no property
};

class NoFrontmostTest : public ProcessesTest, public testing::WithParamInterface<NoFrontCase> {};
void PrintTo(const NoFrontCase& c, std::ostream* out) { *out << c.name; }

TEST_P(NoFrontmostTest, NoActiveWindowMeansNoFrontmostProcess)
{
    activate(windowsOfOneProcess({"class=Alpha"}).front());
    ASSERT_EQ(processes.frontmostProcessName(), "Alpha");

    setActiveWindowProperty(GetParam().active());

    EXPECT_EQ(processes.frontmostProcessName(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, NoFrontmostTest,
    testing::Values(NoFrontCase{"NoneActive", [] { return std::optional<unsigned long>(0); }},
                    NoFrontCase{"NoProperty", [] { return std::optional<unsigned long>(); }},
                    NoFrontCase{"DeadWindow", [] { return std::optional<unsigned long>(destroyedWindow()); }}),
    [](const auto& info) { return std::string(info.param.name); });
}  // namespace
