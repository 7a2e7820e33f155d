#!/usr/bin/env python3
"""Starts Slumbrix through a script of scripts/ on a terminal of its own, as a
user would in a shell, waits for its window on the virtual X display the
script reports, stops the script as the case says (Ctrl+C in the terminal, or
a SIGTERM to the script alone) and checks that it ends cleanly: status 0
(Slumbrix's, which quits on either signal), no lost X connection, its X server
gone by the time it has ended, and nothing it started still running.

Usage: ctrl_c.py SCRIPTS_FOLDER SLUMBRIX
scripts/run is started in a scratch copy of the source tree whose
scripts/run and scripts/with-xserver are the real ones, whose build/slumbrix
is SLUMBRIX and where installing packages and building do nothing, so the case
runs the script itself without building anything. Each command runs with
private data and runtime folders and without buses, so it neither touches the
user's settings nor meets a running Slumbrix or the real logind.
"""
import ctypes
import os
import pty
import re
import select
import signal
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60


def press_ctrl_c(pid, terminal):
    os.write(terminal, b"\x03")  # SIGINT to the terminal's foreground group


def send_sigterm(pid, terminal):
    os.kill(pid, signal.SIGTERM)  # to the script alone, as `kill` or a service manager sends it


# (name, script, how the script is stopped)
CASES = [
    ("with-xserver, Ctrl+C", "with-xserver", press_ctrl_c),
    ("with-xserver, SIGTERM", "with-xserver", send_sigterm),
    ("run, Ctrl+C", "run", press_ctrl_c),
    ("run, SIGTERM", "run", send_sigterm),
]


def read_until(fd, output, done, deadline):
    """Appends what the terminal shows to output until done(output) or EOF."""
    while not done(output):
        if time.monotonic() > deadline:
            raise TimeoutError
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            data = os.read(fd, 4096)
        except OSError:  # the terminal closed: every process on it has ended
            return False
        if not data:
            return False
        output.extend(data)
    return True


class XServerWatch:
    """A connection to an X server, held open to tell whether that very server
    has gone (its display number may serve another server soon after)."""

    def __init__(self, display):
        self.xcb = ctypes.CDLL("libxcb.so.1")
        self.xcb.xcb_connect.restype = ctypes.c_void_p
        self.xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
        self.xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
        self.xcb.xcb_poll_for_event.restype = ctypes.c_void_p
        self.xcb.xcb_poll_for_event.argtypes = [ctypes.c_void_p]
        self.xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
        self.libc = ctypes.CDLL(None)
        self.libc.free.argtypes = [ctypes.c_void_p]
        self.connection = self.xcb.xcb_connect(display.encode(), None)

    def connected(self):
        return bool(self.connection) and self.xcb.xcb_connection_has_error(self.connection) == 0

    def gone(self):
        """Whether the server has closed the connection: once its process has
        ended, a read finds the end of the stream at once."""
        while True:
            event = self.xcb.xcb_poll_for_event(self.connection)
            if not event:
                break
            self.libc.free(event)
        return not self.connected()

    def close(self):
        if self.connection:
            self.xcb.xcb_disconnect(self.connection)


def has_window(display):
    result = subprocess.run(["xprop", "-display", display, "-root", "_NET_CLIENT_LIST"],
                            capture_output=True, text=True)
    return result.returncode == 0 and "0x" in result.stdout


def private_environment(folder):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    env.update(XDG_RUNTIME_DIR=runtime, XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_CONFIG_HOME=os.path.join(folder, "config"),
               DBUS_SESSION_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-session-bus"),
               DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-system-bus"))
    return env


def scratch_tree(folder, scripts, slumbrix, env):
    """A source tree where scripts/run starts SLUMBRIX at once: the real
    scripts, a package check and a cmake that do nothing."""
    tree = os.path.join(folder, "tree")
    tools = os.path.join(folder, "tools")
    for path in (os.path.join(tree, "scripts"), os.path.join(tree, "build"), tools):
        os.makedirs(path)
    for name in ("run", "with-xserver"):
        os.symlink(os.path.join(scripts, name), os.path.join(tree, "scripts", name))
    os.symlink(slumbrix, os.path.join(tree, "build", "slumbrix"))
    for stub in (os.path.join(tree, "scripts", "install-deps"), os.path.join(tools, "cmake")):
        with open(stub, "w") as out:
            out.write("#!/bin/sh\nexit 0\n")
        os.chmod(stub, 0o755)
    env["PATH"] = tools + os.pathsep + env["PATH"]
    return tree


def started_here(runtime):
    """The processes still running with this case's private runtime folder:
    the script and whatever it started (the X server, openbox, Slumbrix)."""
    mark = b"XDG_RUNTIME_DIR=" + runtime.encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if mark in environ.read().split(b"\0"):
                    with open(f"/proc/{entry}/comm") as comm:
                        found.append((int(entry), comm.read().strip()))
        except OSError:
            continue
    return found


def run_case(name, script, stop, scripts, slumbrix):
    folder = tempfile.TemporaryDirectory()
    env = private_environment(folder.name)
    if script == "run":
        argv = [os.path.join(scratch_tree(folder.name, scripts, slumbrix, env), "scripts", "run")]
    else:
        argv = [os.path.join(scripts, script), slumbrix]
    pid, fd = pty.fork()
    if pid == 0:
        os.execvpe(argv[0], argv, env)
    output = bytearray()
    deadline = time.monotonic() + TIMEOUT
    failures = []
    display = None
    server = None
    try:
        if read_until(fd, output, lambda out: re.search(rb"DISPLAY=(:\d+)", out), deadline):
            display = re.search(rb"DISPLAY=(:\d+)", output).group(1).decode()
            server = XServerWatch(display)
            if not server.connected():
                failures.append(f"cannot connect to the X server on {display}")
            while not has_window(display):
                if time.monotonic() > deadline:
                    raise TimeoutError
                read_until(fd, output, lambda out: True, deadline)
                time.sleep(0.1)
            stop(pid, fd)
            read_until(fd, output, lambda out: False, deadline)
        else:
            failures.append("no DISPLAY=:N reported")
    except TimeoutError:
        failures.append(f"not done within {TIMEOUT} s")
        os.kill(pid, signal.SIGKILL)
    _, status = os.waitpid(pid, 0)
    text = output.decode(errors="replace")
    sys.stdout.write(text)
    if os.waitstatus_to_exitcode(status) != 0:
        failures.append(f"status {os.waitstatus_to_exitcode(status)} once stopped, not 0")
    if re.search(r"lost the connection|connection broke|XIO", text, re.IGNORECASE):
        failures.append("the X server went before the program")
    left = started_here(env["XDG_RUNTIME_DIR"])
    if left:
        failures.append("still running after the script ended: " + ", ".join(comm for _, comm in left))
    if server and server.connected() and not server.gone():
        failures.append(f"the X server on {display} still runs")
    if server:
        server.close()
    for leftover, _ in left:  # leave the machine as it was
        try:
            os.kill(leftover, signal.SIGKILL)
        except OSError:
            pass
    for failure in failures:
        print(f"FAIL ({name}):", failure, file=sys.stderr)
    return not failures


def main(argv):
    scripts, slumbrix = (os.path.abspath(arg) for arg in argv)
    passed = True
    for name, script, stop in CASES:
        print(f"--- {name}", flush=True)
        passed = run_case(name, script, stop, scripts, slumbrix) and passed
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
