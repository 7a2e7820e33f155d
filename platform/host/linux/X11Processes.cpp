/*
 * Lists the user's applications and finds the frontmost one by reading EWMH window properties over
 * Xlib. The constructor installs a listener on the shared connection that only raises two flags.
 * frontmostProcessName first drains events so those flags are current, then reads the X server
 * only for what they mark stale. runningProcessNames reads the whole client list afresh on every
 * call. ownerOf is shared by both paths and turns a window into a name and, for local windows, a
 * pid.
 */
#include "platform/host/linux/X11Processes.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <set>

#include "platform/host/linux/XConnection.h"

namespace {
// A window property of format 32 as a list of values (Xlib hands them out as longs).
std::vector<unsigned long> longProperty(Display* d, Window w, const char* name, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // Reads up to 4096 32-bit units. A property that is missing, of another type or of another
    // format leaves the list empty.
    if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actualType, &format,
                           &count, &after, &data) == Success &&
        data && format == 32) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data)
        XFree(data);
    return values;
}

bool hasAtom(const std::vector<unsigned long>& atoms, Display* d, const char* name)
{
    Atom wanted = XInternAtom(d, name, False);
    return std::find(atoms.begin(), atoms.end(), wanted) != atoms.end();
}

std::string shortHostName(std::string name)
{
    // "host.lan" becomes "host"; a name without a dot is kept whole.
    return name.substr(0, name.find('.'));
}

std::string procName(long pid)
{
    std::error_code error;
    // The exe link can fail, for instance for another user's process, so the comm file is the
    // fallback. If both fail, the name is empty.
    auto exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    if (!error && !exe.filename().empty())
        return exe.filename().string();
    std::string comm;
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::getline(file, comm);
    return comm;
}
}  // namespace

struct X11Processes::Owner {
    std::optional<long> pid;  // only for a window of this machine
    std::string name;         // empty when the window tells nothing
};

X11Processes::X11Processes(XConnection& x) : x_(x)
{
    std::array<char, 256> name{};
    // The array starts zeroed and one byte is held back, so the name stays terminated even when
    // gethostname truncates it.
    if (gethostname(name.data(), name.size() - 1) == 0)
        hostName_ = name.data();
    Display* d = x_.display();
    if (!d)
        return;
    // Both atoms are interned once so the listener can match events without asking the server.
    activeAtom_ = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    pidAtom_ = XInternAtom(d, "_NET_WM_PID", False);
    x_.listen(this, [this](const xcb_generic_event_t& event) {
        // The top bit of response_type only marks a sent event, so it is masked off before
        // comparing.
        if ((event.response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return;
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // Events for active_ only arrive because hearPropertiesOf selected them on that window;
        // the root's events come from the root mask selected below.
        if (notify.window == x_.root() && notify.atom == activeAtom_)
            activeChanged_ = true;
        else if (notify.window == active_ && active_ != x_.root() &&
                 (notify.atom == XA_WM_CLASS || notify.atom == XA_WM_CLIENT_MACHINE || notify.atom == pidAtom_))
            ownerChanged_ = true;
    });
    x_.selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
}

X11Processes::~X11Processes()
{
    x_.stopListening(this);
    // Runs after stopListening so no handler runs during teardown. It drops the property mask on
    // the last active window.
    hearPropertiesOf(None);
}

// Hears the property changes of that window only (None: of no window). The
// root window's events are the connection's own, never changed here. A window
// that is gone makes the request fail, which ends nothing.
void X11Processes::hearPropertiesOf(unsigned long window) const
{
    Display* d = x_.display();
    if (!d)
        return;
    // Runs before active_ is updated, so it deselects the window that was active until now.
    // XSelectInput replaces this client's whole mask on that window.
    if (active_ != None && active_ != x_.root())
        XSelectInput(d, active_, NoEventMask);
    if (window != None && window != x_.root())
        XSelectInput(d, window, PropertyChangeMask);
    XFlush(d);
}

X11Processes::Owner X11Processes::ownerOf(unsigned long window) const
{
    Display* d = x_.display();
    Owner owner;
    XTextProperty machine{};
    if (XGetWMClientMachine(d, window, &machine) && machine.value) {
        std::string m(reinterpret_cast<const char*>(machine.value), machine.nitems);
        XFree(machine.value);
        // A full or short name match counts as this machine, so "host" and "host.lan" agree. Only
        // then is _NET_WM_PID trusted, and only a positive pid is kept.
        if (m == hostName_ || shortHostName(m) == shortHostName(hostName_)) {
            auto pid = longProperty(d, window, "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty() && pid.front() > 0)
                owner.pid = static_cast<long>(pid.front());
        }
    }
    XClassHint hint{};
    if (XGetClassHint(d, window, &hint)) {
        if (hint.res_class)
            owner.name = hint.res_class;
        // Both strings are freed even though only the class is used.
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    // Without a class, the name comes from /proc, but only for a local pid; a remote window
    // without a class stays nameless.
    if (owner.name.empty() && owner.pid)
        owner.name = procName(*owner.pid);
    return owner;
}

std::vector<std::string> X11Processes::runningProcessNames() const
{
    std::vector<std::string> names;
    Display* d = x_.display();
    if (!d)
        return names;
    std::set<long> seen;
    // The windows are taken in the window manager's list order, and names are pushed in that
    // order.
    for (unsigned long w : longProperty(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW)) {
        auto types = longProperty(d, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (hasAtom(types, d, "_NET_WM_WINDOW_TYPE_DOCK") || hasAtom(types, d, "_NET_WM_WINDOW_TYPE_DESKTOP"))
            continue;
        if (hasAtom(longProperty(d, w, "_NET_WM_STATE", XA_ATOM), d, "_NET_WM_STATE_SKIP_TASKBAR"))
            continue;
        Owner owner = ownerOf(w);
        // Nameless windows are dropped. A pid already seen is skipped, so the first window of a
        // process names it. Windows without a pid, such as remote ones, are never merged.
        if (owner.name.empty() || (owner.pid && !seen.insert(*owner.pid).second))
            continue;
        names.push_back(owner.name);
    }
    return names;
}

std::optional<std::string> X11Processes::frontmostProcessName() const
{
    // Reading events first lets the listener's flags reflect every change that has already
    // arrived.
    x_.readEvents();
    Display* d = x_.display();
    if (!d)
        return std::nullopt;
    if (activeChanged_) {
        activeChanged_ = false;  // before reading, so that a later change is heard
        auto active = longProperty(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        // An empty or missing property means no active window (None).
        const unsigned long window = active.empty() ? None : active.front();
        if (window != active_) {
            // Heard from before its properties are read, so that no change slips between.
            hearPropertiesOf(window);
            active_ = window;
            // A new window always gets its owner looked up, even if no naming property changed.
            ownerChanged_ = true;
        }
    }
    if (!ownerChanged_)
        return frontmost_;
    ownerChanged_ = false;
    // Cleared first, so a window that is gone or nameless yields nullopt, not the previous name.
    frontmost_.reset();
    if (active_ != None) {
        Owner owner = ownerOf(active_);
        if (!owner.name.empty())  // a window that is gone tells nothing
            frontmost_ = owner.name;
    }
    return frontmost_;
}
