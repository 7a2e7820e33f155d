"""Runs the real slumbrix program in a desktop of its own.

A `Desktop` starts, in a temporary folder: Xvfb on a free display (-noreset)
with openbox (and trayer where a tray is asked for), a private system bus with
python3-dbusmock's logind template on it, a private session bus (or, where
asked, two `SilentBus` stand-ins for hung bus daemons), and then the
slumbrix binary with HOME, XDG_DATA_HOME and XDG_CONFIG_HOME inside the folder.
Windows of other applications come from the test-window helper (`start_client`).
Menus are read from screenshots (`Picture`): their rows of text, and the pixel
rows in which two openings differ.
Every process it starts runs in a process group of its own and gets SIGKILL
from the kernel if this harness dies; `close()` ends them all in reverse order
of starting, whatever happened before.
"""

import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time

import dbus

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768
MAIN_WINDOW_TITLE = "Slumbrix "
CONTENT_WIDTH, CONTENT_HEIGHT = 250, 541  # the main window's content area
REST_POINT = (120, 400)  # where the pointer waits: on no corner and off the main window
SESSION_ID = "e2e"  # the logind session the program runs in

LOGIND = "org.freedesktop.login1"
LOGIND_PATH = "/org/freedesktop/login1"
MANAGER_IFACE = "org.freedesktop.login1.Manager"
SESSION_PATH = LOGIND_PATH + "/session/" + SESSION_ID
MOCK_IFACE = "org.freedesktop.DBus.Mock"

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_harness():
    """Runs in each child before exec: SIGKILL when the harness goes away."""
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something true; fails after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------
# The settings file: each record is the text with every byte moved up by 14
# (mod 256), ended by byte 13; records alternate name and value.

SEPARATOR = 13
SHIFT = 14


def encode_settings(entries):
    out = bytearray()
    for name, value in entries.items():
        for text in (name, value):
            out += bytes((b + SHIFT) & 0xFF for b in text.encode())
            out.append(SEPARATOR)
    return bytes(out)


def decode_settings(content):
    fields = content.split(bytes([SEPARATOR]))
    entries = {}
    for k in range(0, len(fields), 2):
        name = bytes((b - SHIFT) & 0xFF for b in fields[k]).decode(errors="replace")
        value = fields[k + 1] if k + 1 < len(fields) else b""
        if name:
            entries[name] = bytes((b - SHIFT) & 0xFF for b in value).decode(errors="replace")
    return entries


# ---------------------------------------------------------------------------

class LogindMock:
    """The dbusmock logind template on the private system bus."""

    def __init__(self, address, logfile):
        self.logfile = logfile
        self.bus = dbus.bus.BusConnection(address)
        manager = self.bus.get_object(LOGIND, LOGIND_PATH)
        self.manager = dbus.Interface(manager, MANAGER_IFACE)
        self.mock = dbus.Interface(manager, MOCK_IFACE)
        # The session the program runs in, found by its id or by its process.
        self.mock.AddSession(SESSION_ID, "seat0", dbus.UInt32(os.getuid()), "e2e", True)
        self.mock.AddMethod(MANAGER_IFACE, "GetSessionByPID", "u", "o", f'ret = "{SESSION_PATH}"')
        self.mock.AddMethod(MANAGER_IFACE, "GetUserByPID", "u", "o",
                            f'ret = "{LOGIND_PATH}/user/{os.getuid()}"')
        self.session_mock = dbus.Interface(self.bus.get_object(LOGIND, SESSION_PATH), MOCK_IFACE)

    def calls(self, method):
        """Arguments of each call of a Manager method, oldest first."""
        return [list(args) for _, args in self.mock.GetMethodCalls(method)]

    def session_calls(self, method):
        return [list(args) for _, args in self.session_mock.GetMethodCalls(method)]

    def lock_calls(self):
        """Every lock of the program's session: Manager.LockSession or Session.Lock."""
        return self.calls("LockSession") + self.session_calls("Lock")

    def inhibitors(self):
        """(what, who, why, mode) of each inhibitor held now."""
        return [tuple(str(x) for x in row[:4]) for row in self.manager.ListInhibitors()]

    def emit_prepare_for_sleep(self, starting):
        self.mock.EmitSignal(MANAGER_IFACE, "PrepareForSleep", "b", [dbus.Boolean(starting)])

    def events(self):
        """(time, method) of each logged call at the mock, in the order they came."""
        out = []
        with open(self.logfile, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"(\d+\.\d+) (\w+)", line)
                if m:
                    out.append((float(m.group(1)), m.group(2)))
        return out

    def first_time(self, method, after=0.0):
        times = [t for t, name in self.events() if name == method and t >= after]
        return times[0] if times else None


class SilentBus:
    """A stand-in for a hung bus daemon: a socket that accepts every
    connection and never answers on any."""

    def __init__(self, path):
        self.address = "unix:path=" + path
        self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._listener.bind(path)
        self._serve()

    def _serve(self):
        self._listener.listen(64)
        self._connections = []
        self._lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._listener.accept()
            except OSError:
                return  # closed
            with self._lock:
                self._connections.append(connection)
            self._accepted(connection)

    def _accepted(self, connection):
        """What it does with a new connection: nothing at all."""

    def connections(self):
        """How many connections it has accepted so far."""
        with self._lock:
            return len(self._connections)

    def close(self):
        try:
            self._listener.shutdown(socket.SHUT_RDWR)  # wakes the accepting thread
        except OSError:
            pass
        self._listener.close()
        with self._lock:
            for connection in self._connections:
                connection.close()


class DelayedBus(SilentBus):
    """A stand-in for a loaded bus daemon in front of a real one: each
    connection is put through only `delay` seconds after it came, and from
    then on relayed both ways, descriptors passed along too. `answers()` are
    the times (time.monotonic()) at which connections were put through,
    `accepted()` how many came. With `put_through`, only that many are put
    through: the later ones are held, unanswered, until it closes (a daemon
    that answers the check of a bus, then stalls on Qt's own connect, which
    holds Qt's one D-Bus thread)."""

    def __init__(self, path, target_address, delay, put_through=None):
        assert target_address.startswith("unix:path="), target_address
        self._target = target_address[len("unix:path="):].split(",")[0]
        self._delay = delay
        self._put_through_count = put_through
        self._answers = []
        self._accepted_count = 0
        super().__init__(path)

    def _accepted(self, connection):
        with self._lock:
            self._accepted_count += 1
            held = self._put_through_count is not None and self._accepted_count > self._put_through_count
        if not held:
            threading.Thread(target=self._put_through, args=(connection,), daemon=True).start()

    def accepted(self):
        with self._lock:
            return self._accepted_count

    def _put_through(self, client):
        time.sleep(self._delay)
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            upstream.connect(self._target)
        except OSError:
            client.close()
            return
        with self._lock:
            self._connections.append(upstream)
            self._answers.append(time.monotonic())
        threading.Thread(target=self._relay, args=(upstream, client), daemon=True).start()
        self._relay(client, upstream)

    @staticmethod
    def _relay(source, sink):
        try:
            while True:
                data, fds, _, _ = socket.recv_fds(source, 65536, 16)
                if not data:
                    break
                socket.send_fds(sink, [data], fds) if fds else sink.sendall(data)
                for fd in fds:
                    os.close(fd)
        except OSError:
            pass
        for end in (source, sink):
            try:
                end.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def answers(self):
        with self._lock:
            return list(self._answers)


def escape_bus_value(value):
    """A D-Bus address value: every byte but [-0-9A-Za-z_/.\\*] as %XX."""
    keep = set(b"-_/.\\*0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ")
    return "".join(chr(b) if b in keep else "%%%02x" % b for b in value.encode())


class PartWayBus(SilentBus):
    """A stand-in for a bus daemon that goes only part of the way: it accepts
    every connection and, with `answer_auth`, answers the AUTH line with
    "OK <guid>", then nothing more. At the unix socket `path`, or, with no
    path, on a free port of 127.0.0.1 (a tcp: address)."""

    def __init__(self, path=None, answer_auth=False):
        self._answer_auth = answer_auth
        if path:
            self.address = "unix:path=" + escape_bus_value(path)
            self._listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self._listener.bind(path)
        else:
            self._listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            self._listener.bind(("127.0.0.1", 0))
            self.address = "tcp:host=127.0.0.1,port=%d" % self._listener.getsockname()[1]
        self._serve()

    def _accepted(self, connection):
        if self._answer_auth:
            threading.Thread(target=self._answer, args=(connection,), daemon=True).start()

    def _answer(self, connection):
        heard = b""
        try:
            while b"\r\n" not in heard:
                data = connection.recv(4096)
                if not data:
                    return
                heard += data
            connection.sendall(b"OK 0123456789abcdef0123456789abcdef\r\n")
            while connection.recv(4096):
                pass  # and nothing more
        except OSError:
            return


class Desktop:
    """A private display, buses, logind mock and (once started) slumbrix.
    With `silent_buses`, both buses are SilentBus stand-ins (`silent_system`,
    `silent_session`) and there is no logind. With `part_way` = (kind,
    style), the user's "system" or "session" bus is a PartWayBus
    (`part_way_bus`) and the other one is real: style "silent", "auth" (OK to
    the AUTH line, then nothing), "tcp" (a silent tcp: listener) or "comma"
    (answering AUTH only, in a folder whose name holds a ','; for the session
    bus that folder is $XDG_RUNTIME_DIR and no address is set)."""

    def __init__(self, binary, logdir, tray=False, silent_buses=False, session_delay=None, part_way=None,
                 session_put_through=None):
        self.binary = binary
        self.logdir = logdir
        self.tray = tray
        self.processes = []  # (name, Popen), in order of starting
        self.silent = []  # the SilentBus stand-ins
        self.slumbrix = None
        self.root = tempfile.mkdtemp(prefix="slumbrix-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.home, mode=0o700)
        os.makedirs(self.runtime, mode=0o700)
        shutil.rmtree(logdir, ignore_errors=True)  # logs of an earlier run
        os.makedirs(logdir)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_SESSION_TYPE": "x11",
            "XDG_SESSION_ID": SESSION_ID,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
            "QT_ACCESSIBILITY": "0",
            "QT_QPA_PLATFORM": "xcb",
        }
        try:
            self._start_display()
            if silent_buses:
                self._start_silent_buses()
            else:
                self._start_buses()
                # The program's own session bus: the real one, or a stand-in
                # that puts each connection through only after session_delay s
                # (only the first session_put_through of them, when given).
                self.session_address = self.env["DBUS_SESSION_BUS_ADDRESS"]
                if session_delay is not None:
                    self.delayed_session = DelayedBus(os.path.join(self.root, "delayed_session_bus_socket"),
                                                      self.session_address, session_delay, session_put_through)
                    self.silent.append(self.delayed_session)
                    self.env["DBUS_SESSION_BUS_ADDRESS"] = self.delayed_session.address
            if part_way:
                self._start_part_way_bus(*part_way)
        except BaseException:
            self.close()
            raise

    # -- processes ---------------------------------------------------------

    def start(self, name, argv, **kwargs):
        log = open(os.path.join(self.logdir, name + ".log"), "ab")
        kwargs.setdefault("stdout", log)
        kwargs.setdefault("stderr", log)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("env", self.env)
        process = subprocess.Popen(argv, start_new_session=True, preexec_fn=_die_with_harness,
                                   **kwargs)
        log.close()
        self.processes.append((name, process))
        return process

    def stop(self, process, sig=signal.SIGTERM, timeout=5):
        """Ends a process and its group; SIGKILL when it does not go in time."""
        if process.poll() is None:
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(timeout)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(process.pid, signal.SIGKILL)  # whatever is left of the group
        except (ProcessLookupError, PermissionError):
            pass
        if process.poll() is None:
            process.wait(5)
        self.processes = [(n, p) for n, p in self.processes if p is not process]

    def close(self):
        for _, process in reversed(list(self.processes)):
            self.stop(process, timeout=3)
        for bus in self.silent:
            bus.close()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- display -----------------------------------------------------------

    def _start_display(self):
        read_end, write_end = os.pipe()
        try:
            self.start("xvfb", ["Xvfb", "-displayfd", str(write_end), "-noreset", "-nolisten", "tcp",
                                "-screen", "0", f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24"],
                       pass_fds=(write_end,))
            os.close(write_end)
            write_end = None
            with os.fdopen(read_end) as r:
                read_end = None
                number = r.readline().strip()
        finally:
            for fd in (read_end, write_end):
                if fd is not None:
                    os.close(fd)
        if not number.isdigit():
            raise RuntimeError("Xvfb did not report its display; see " + self.logdir)
        self.env["DISPLAY"] = ":" + number
        self.start("openbox", ["openbox", "--sm-disable"])
        wait_until(lambda: "window id" in self._run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False),
                   10, "openbox to manage the display")
        if self.tray:
            self.start_x_tray()

    def start_x_tray(self):
        """Starts trayer, an X tray (XEmbed); returns its process once its panel shows."""
        # A panel of 24 px gives icons of 22 px, the common panel size.
        process = self.start("trayer", ["trayer", "--edge", "bottom", "--align", "center", "--widthtype", "pixel",
                                        "--width", "120", "--heighttype", "pixel", "--height", "24",
                                        "--SetDockType", "true", "--transparent", "false", "--tint", "0xd0d0d0"])
        wait_until(lambda: self.xdotool("search", "--onlyvisible", "--class", "trayer", check=False).strip(),
                   30, "trayer's panel")
        return process

    def start_status_tray(self, name="status-tray"):
        """Starts a StatusNotifier tray (stand_in_status_tray.py, watcher and
        host) on the real session bus; returns its process once it serves."""
        helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_status_tray.py")
        process = self.start(name, ["/usr/bin/python3", helper, self.session_address, self.status_log],
                             stdout=subprocess.PIPE)
        ready = process.stdout.readline().decode().strip()
        process.stdout.close()
        if ready != "ready":
            raise RuntimeError(f"the StatusNotifier tray did not start; see {self.logdir}")
        return process

    @property
    def status_log(self):
        return os.path.join(self.logdir, "status-tray-registrations.log")

    def status_registrations(self):
        """The StatusNotifier trays' registrations so far: dicts of time, service, path."""
        try:
            with open(self.status_log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def status_item(self, registration):
        """A proxy for a registered item, on a connection of the test's own."""
        if not hasattr(self, "_session_connection"):
            self._session_connection = dbus.bus.BusConnection(self.session_address)
        return self._session_connection.get_object(registration["service"], registration["path"])

    # -- buses ---------------------------------------------------------------

    def _start_bus(self, kind):
        socket = os.path.join(self.root, kind + "_bus_socket")
        config = os.path.join(self.root, kind + "_bus.conf")
        with open(config, "w") as f:
            f.write(f"""<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{kind}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
""")
        bus = self.start(kind + "-bus", ["dbus-daemon", "--nofork", "--print-address=1", "--config-file", config],
                         stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise RuntimeError(f"the {kind} bus did not start; see {self.logdir}")
        return address

    def _start_buses(self):
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._start_bus("system")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._start_bus("session")
        logfile = os.path.join(self.logdir, "logind-calls.log")
        self.start("logind-mock", ["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind",
                                   "--logfile", logfile, "--parameters", json.dumps({"CanSuspend": "yes"})])
        system = dbus.bus.BusConnection(self.env["DBUS_SYSTEM_BUS_ADDRESS"])
        wait_until(lambda: system.name_has_owner(LOGIND), 15, "the logind mock on the system bus")
        system.close()
        self.logind = LogindMock(self.env["DBUS_SYSTEM_BUS_ADDRESS"], logfile)

    def _start_silent_buses(self):
        self.silent_system = SilentBus(os.path.join(self.root, "silent_system_bus_socket"))
        self.silent_session = SilentBus(os.path.join(self.root, "silent_session_bus_socket"))
        self.silent = [self.silent_system, self.silent_session]
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self.silent_system.address
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self.silent_session.address

    def _start_part_way_bus(self, kind, style):
        variable = "DBUS_SYSTEM_BUS_ADDRESS" if kind == "system" else "DBUS_SESSION_BUS_ADDRESS"
        if style == "comma":
            folder = os.path.join(self.root, "run,time")
            os.makedirs(folder, mode=0o700)
            bus = PartWayBus(os.path.join(folder, "bus" if kind == "session" else "system_bus_socket"),
                             answer_auth=True)
            if kind == "session":
                self.env["XDG_RUNTIME_DIR"] = folder
                del self.env[variable]
            else:
                self.env[variable] = bus.address
        else:
            path = None if style == "tcp" else os.path.join(self.root, f"part_way_{kind}_bus_socket")
            bus = PartWayBus(path, answer_auth=style == "auth")
            self.env[variable] = bus.address
        self.part_way_bus = bus
        self.silent.append(bus)

    # -- the program ---------------------------------------------------------

    @property
    def settings_path(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "Slumbrix", "Slumbrix")

    def write_settings(self, entries):
        os.makedirs(os.path.dirname(self.settings_path), mode=0o700, exist_ok=True)
        with open(self.settings_path, "wb") as f:
            f.write(encode_settings(entries))

    def read_settings(self):
        """The settings file's entries, or None while there is no file."""
        try:
            with open(self.settings_path, "rb") as f:
                return decode_settings(f.read())
        except FileNotFoundError:
            return None

    def launch_slumbrix(self, env=None):
        """Starts the program with the pointer at rest, with `env` added to
        its environment; returns when it started."""
        assert self.slumbrix is None or self.slumbrix.poll() is not None, "slumbrix runs already"
        self.move_pointer(*REST_POINT)
        self.slumbrix = self.start("slumbrix", [self.binary], **({"env": {**self.env, **env}} if env else {}))
        return time.monotonic()

    def wait_for_main_window(self, timeout=20):
        """Waits for the main window to map; returns the time it was seen."""
        self.main_window = wait_until(lambda: self.find_window("^" + MAIN_WINDOW_TITLE + "$"), timeout,
                                      "the main window " + repr(MAIN_WINDOW_TITLE), interval=0.02)
        return time.monotonic()

    def slumbrix_said(self):
        """What slumbrix wrote on standard error (and output) so far."""
        with open(os.path.join(self.logdir, "slumbrix.log"), errors="replace") as f:
            return f.read()

    def start_slumbrix(self):
        """Starts the program and waits for its main window and first passes."""
        self.launch_slumbrix()
        self.wait_for_main_window()
        self.activate(self.main_window)
        time.sleep(1.2)  # two monitoring passes
        self.assert_running()
        return self.slumbrix

    def assert_running(self):
        code = self.slumbrix.poll()
        if code is not None:
            raise AssertionError(f"slumbrix exited with {code}; see {self.logdir}/slumbrix.log")

    def quit_slumbrix(self):
        """Quits the program as a user does (Ctrl+Q) and waits for it to end."""
        self.key("ctrl+q")
        try:
            code = self.slumbrix.wait(10)
        except subprocess.TimeoutExpired:
            raise AssertionError("slumbrix did not quit on Ctrl+Q")
        self.stop(self.slumbrix)
        return code

    def kill_slumbrix(self):
        self.stop(self.slumbrix, sig=signal.SIGKILL)

    def end_x_server(self, sig=signal.SIGTERM):
        """Ends the X server, as a logout under xinit (SIGTERM) or a crash
        (SIGKILL) does; returns once it has gone."""
        xvfb = next(process for name, process in self.processes if name == "xvfb")
        os.killpg(xvfb.pid, sig)
        xvfb.wait(10)

    def start_locker(self, delay):
        """Starts a stand-in screen locker for the program's session: it reports
        the session locked `delay` seconds after each lock request."""
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "stand_in_locker.py")
        locker = self.start("locker", ["/usr/bin/python3", script, self.env["DBUS_SYSTEM_BUS_ADDRESS"],
                                       SESSION_PATH, str(delay)], stdout=subprocess.PIPE)
        ready = locker.stdout.readline().decode().strip()
        locker.stdout.close()
        if ready != "ready":
            raise RuntimeError("the stand-in locker did not start; see " + self.logdir)
        return locker

    def start_client(self, helper, wm_class):
        """Maps a window of another application, named `wm_class` by its
        WM_CLASS, with the test-window helper; returns the window's id once the
        window manager lists it. The helper holds the window until it ends."""
        process = self.start("client-" + wm_class, [helper, "class=" + wm_class], stdin=subprocess.PIPE)
        wid = wait_until(lambda: self.xdotool("search", "--onlyvisible", "--pid", process.pid, check=False).split(),
                         10, f"the window of {wm_class}")[0]
        wait_until(lambda: int(wid) in self.client_list(), 10, f"the window manager to list {wm_class}")
        return wid

    # -- X -------------------------------------------------------------------

    def _run(self, argv, check=True):
        result = subprocess.run(argv, env=self.env, capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"{' '.join(argv)} failed: {result.stderr.strip()}")
        return result.stdout

    def xdotool(self, *args, check=True):
        return self._run(["xdotool", *map(str, args)], check=check)

    def move_pointer(self, x, y):
        """Moves the pointer and returns the time just after the move reached X."""
        # xdotool's --sync waits for a movement, which never comes when the
        # pointer is already there.
        here = dict(part.split(":") for part in self.xdotool("getmouselocation").split())
        if (int(here["x"]), int(here["y"])) != (int(x), int(y)):
            self.xdotool("mousemove", "--sync", x, y)
        return time.time()

    def key(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", 120, *keys)

    def activate(self, wid):
        """Makes a window the active one, as a click on it would."""
        self.xdotool("windowactivate", "--sync", wid, check=False)
        wait_until(lambda: self.active_window() == int(wid), 5, f"window {wid} to become active")

    def active_window(self):
        found = re.search(r"0x[0-9a-f]+", self._run(["xprop", "-root", "_NET_ACTIVE_WINDOW"]))
        return int(found.group(0), 16) if found else None

    def client_list(self):
        """The window manager's managed windows, oldest first (_NET_CLIENT_LIST)."""
        return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", self._run(["xprop", "-root", "_NET_CLIENT_LIST"]))]

    def idle_ms(self):
        return int(self._run(["xprintidle"]).strip())

    def flood_root_property(self, changes):
        """As a busy client does: changes a property of the root window that
        many times in one burst, and returns once the server has handled all."""
        xcb = ctypes.CDLL("libxcb.so.1")
        xcb.xcb_connect.restype = ctypes.c_void_p
        xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        c = ctypes.c_void_p(xcb.xcb_connect(self.env["DISPLAY"].encode(), None))
        try:
            if xcb.xcb_connection_has_error(c):
                raise AssertionError("cannot connect to " + self.env["DISPLAY"])
            xcb.xcb_get_setup.restype = ctypes.c_void_p
            setup = xcb.xcb_get_setup(c)
            # The first screen follows the setup's fixed part and its vendor
            # string and pixmap formats; its first field is the root window.
            fixed = (ctypes.c_uint8 * 40).from_address(setup)
            vendor_length = fixed[24] | fixed[25] << 8
            formats = fixed[29]
            offset = 40 + (vendor_length + 3) // 4 * 4 + 8 * formats
            root = ctypes.c_uint32.from_address(setup + offset).value

            class Cookie(ctypes.Structure):
                _fields_ = [("sequence", ctypes.c_uint)]

            xcb.xcb_intern_atom.restype = Cookie
            xcb.xcb_intern_atom.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_char_p]
            xcb.xcb_intern_atom_reply.restype = ctypes.POINTER(ctypes.c_uint32)
            xcb.xcb_intern_atom_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
            name = b"E2E_FLOOD"
            reply = xcb.xcb_intern_atom_reply(c, xcb.xcb_intern_atom(c, 0, len(name), name), None)
            atom = reply[2]  # after the reply's type, sequence and length
            _libc.free(reply)
            xcb.xcb_change_property.restype = Cookie
            xcb.xcb_change_property.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_uint32,
                                                ctypes.c_uint32, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_void_p]
            value = ctypes.c_uint32()
            for i in range(changes):
                value.value = i
                xcb.xcb_change_property(c, 0, root, atom, 6, 32, 1, ctypes.byref(value))  # 6: CARDINAL
            xcb.xcb_get_input_focus.restype = Cookie
            xcb.xcb_get_input_focus_reply.restype = ctypes.c_void_p
            xcb.xcb_get_input_focus_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
            _libc.free(ctypes.c_void_p(xcb.xcb_get_input_focus_reply(c, xcb.xcb_get_input_focus(c), None)))
        finally:
            xcb.xcb_disconnect(c)

    def find_window(self, name_regex):
        """Id of a visible window of slumbrix whose title matches, or None."""
        out = self.xdotool("search", "--onlyvisible", "--pid", self.slumbrix.pid, check=False)
        for wid in out.split():
            if re.search(name_regex, self.xdotool("getwindowname", wid, check=False).rstrip("\n")):
                return wid
        return None

    def windows(self):
        """(id, title, geometry) of each visible window of slumbrix."""
        out = self.xdotool("search", "--onlyvisible", "--pid", self.slumbrix.pid, check=False)
        return [(wid, self.xdotool("getwindowname", wid, check=False).rstrip("\n"), self.geometry(wid))
                for wid in out.split()]

    def geometry(self, wid):
        """(x, y, width, height) of a window's client area on the screen.
        (xwininfo, not xdotool: under a reparenting window manager xdotool
        adds the frame's offset twice.)"""
        out = self._run(["xwininfo", "-id", str(wid)])
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", out).group(1))
        return value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height")

    def tray_icon(self):
        """The tray icon's window: the one small window of slumbrix."""
        return wait_until(lambda: [w for w, _, g in self.windows() if g[2] < 64 and g[3] < 64], 10,
                          "the tray icon")[0]

    def open_menu(self, x, y, button):
        """Clicks a screen point with a mouse button and returns the popup menu
        that opens: the window of slumbrix that was not there before."""
        before = {w for w, _, _ in self.windows()}
        self.xdotool("mousemove", "--sync", x, y, "click", button)
        return wait_until(lambda: [w for w, _, _ in self.windows() if w not in before], 5,
                          f"a menu to open on a click of button {button} at {(x, y)}")[0]

    def open_file_menu(self):
        """Clicks "File" on the main window's menu bar; returns the menu."""
        x, y, _, _ = self.geometry(self.main_window)
        _, content_top = self.content_point(0, 0)
        return self.open_menu(x + 15, y + (content_top - y) // 2, button=1)

    def menu_rows(self, menu, path):
        """Screenshots an open menu into `path` once it is fully drawn (two
        pictures alike) and returns the picture and the (top, bottom) of each
        row of text, top to bottom."""
        pictures = [None]

        def settled():
            time.sleep(0.2)
            self.screenshot_area(*self.geometry(menu), path)
            pictures.append(Picture.read(path))
            return pictures[-1] == pictures[-2]

        wait_until(settled, 5, "the menu to be drawn")
        return pictures[-1], pictures[-1].text_rows()

    def choose_menu_row(self, menu, row):
        """Clicks a menu's row, given as (top, bottom) within the menu."""
        x, y, width, _ = self.geometry(menu)
        self.xdotool("mousemove", "--sync", x + width // 2, y + (row[0] + row[1]) // 2, "click", 1)

    def content_point(self, left, top):
        """Screen position of a point of the main window's 250 x 541 content
        area; a menu bar inside the window sits above that area."""
        x, y, width, height = self.geometry(self.main_window)
        return x + left + max(0, width - CONTENT_WIDTH), y + top + max(0, height - CONTENT_HEIGHT)

    def click_in(self, wid, left, top):
        """Clicks a point of a window's client area."""
        x, y, _, _ = self.geometry(wid)
        self.xdotool("mousemove", "--sync", x + left, y + top, "click", 1)

    def click_content(self, left, top):
        x, y = self.content_point(left, top)
        self.xdotool("mousemove", "--sync", x, y, "click", 1)

    def screenshot(self, wid, path):
        """Saves the window with its window-manager frame as a PNG."""
        x, y, width, height = self.geometry(wid)
        out = self._run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
        m = re.search(r"= (\d+), (\d+), (\d+), (\d+)", out)
        left, right, top, bottom = map(int, m.groups()) if m else (0, 0, 0, 0)
        return self.screenshot_area(x - left, y - top, width + left + right, height + top + bottom, path)

    def screenshot_area(self, x, y, width, height, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        x, y = max(0, x), max(0, y)
        self._run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", path])
        return path


class Picture:
    """An RGB picture read from an image file, for comparing what was drawn."""

    DARK = 100  # text is drawn darker than this in every channel; frames and separators are lighter
    EDGE = 3    # columns at each side left out: the frame of a menu

    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels

    @classmethod
    def read(cls, path):
        data = subprocess.run(["convert", path, "-depth", "8", "ppm:-"], capture_output=True, check=True,
                              timeout=20).stdout
        fields = data.split(maxsplit=4)  # P6, width, height, maximum, pixels
        if fields[0] != b"P6" or fields[3] != b"255":
            raise AssertionError(f"{path} did not convert to an 8-bit PPM")
        width, height = int(fields[1]), int(fields[2])
        return cls(width, height, fields[4][:width * height * 3])

    def __eq__(self, other):
        return isinstance(other, Picture) and (self.width, self.height, self.pixels) == (
            other.width, other.height, other.pixels)

    def row(self, y):
        return self.pixels[y * self.width * 3:(y + 1) * self.width * 3]

    def _has_text(self, y):
        row = self.row(y)
        return any(max(row[i:i + 3]) < self.DARK for i in range(self.EDGE * 3, (self.width - self.EDGE) * 3, 3))

    def text_rows(self):
        """(top, bottom) of each run of pixel rows holding text, top to bottom."""
        rows, top = [], None
        for y in range(self.height + 1):
            text = y < self.height and self._has_text(y)
            if text and top is None:
                top = y
            elif not text and top is not None:
                rows.append((top, y - 1))
                top = None
        return rows

    def differing_rows(self, other):
        """The pixel rows in which two pictures of one size differ."""
        if (self.width, self.height) != (other.width, other.height):
            raise AssertionError(f"pictures of {self.width}x{self.height} and {other.width}x{other.height} compared")
        return [y for y in range(self.height) if self.row(y) != other.row(y)]
