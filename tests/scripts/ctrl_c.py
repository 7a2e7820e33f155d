#!/usr/bin/env python3
"""Starts a command on a terminal of its own, as a user would in a shell,
waits for a window on the X display it reports, presses Ctrl+C, and checks
that the command ends cleanly: status 0, no lost X connection, and its X
server gone by the time it has ended.

Usage: ctrl_c.py COMMAND [ARGS...]
The command prints "DISPLAY=:N" (as scripts/with-xserver does) before the
program opens its window. It runs with private data and runtime folders and
without buses, so it neither touches the user's settings nor meets a running
Slumbrix or the real logind.
"""
import ctypes
import os
import pty
import re
import select
import subprocess
import sys
import tempfile
import time

TIMEOUT = 60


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


def main(argv):
    folder = tempfile.TemporaryDirectory()
    env = private_environment(folder.name)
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
            os.write(fd, b"\x03")  # Ctrl+C: SIGINT to the terminal's foreground group
            read_until(fd, output, lambda out: False, deadline)
        else:
            failures.append("no DISPLAY=:N reported")
    except TimeoutError:
        failures.append(f"not done within {TIMEOUT} s")
        os.kill(pid, 9)
    _, status = os.waitpid(pid, 0)
    text = output.decode(errors="replace")
    sys.stdout.write(text)
    if os.waitstatus_to_exitcode(status) != 0:
        failures.append(f"status {os.waitstatus_to_exitcode(status)} after Ctrl+C, not 0")
    if re.search(r"lost the connection|connection broke|XIO", text, re.IGNORECASE):
        failures.append("the X server went before the program")
    if server and server.connected() and not server.gone():
        failures.append(f"the X server on {display} still runs")
    if server:
        server.close()
    for failure in failures:
        print("FAIL:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
