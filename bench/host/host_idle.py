#!/usr/bin/python3
"""What slumbrix costs while it runs all day, side by side with xautolock.

Each run starts two private desktops at once (Xvfb, openbox, private buses with
a logind mock: the end-to-end harness), slumbrix on one and xautolock (which
looks at the pointer once a second) on the other, and beside them the floor: a
bare loop that wakes every 500 ms, as slumbrix does, and does nothing (a small
C program built with cc at bench time), so all three see the same load on the
machine and the floor shows what a wake-up alone costs here. Two phases
follow, each measured for the three programs from /proc (CPU time: user +
system, all threads):

  hidden     the main window hidden, the user idle: how slumbrix runs all day;
  counting   the main window shown while the status line counts down the
             minutes to the system's sleep (logind IdleAction set on the mock),
             so its label changes at almost every pass.

and slumbrix is traced with strace while idle (window hidden), while the user
is active (xdotool moving the pointer ten times a second over the desktop)
and while counting. A pass runs every 500 ms, so a window of T seconds holds
2T passes. Per pass it reports:

  syscalls     system calls of every thread;
  ctx sw       context switches of every thread (voluntary + involuntary),
               counted from /proc in a window of the same length without
               strace, whose stops would add their own;
  X writes     writes to the X server (each flushes one or more requests);
  X reads      reads that brought data from the X server (replies, events);
  X exchanges  a write to an X connection answered by data read back on it:
               each round trip (a request waited for) is one, so this is an
               upper bound on the X round trips per pass (an event that
               happens to arrive after a request with no reply counts too);
               both X connections (Qt's and the services' own) are counted.

Last, both programs run idle under valgrind's callgrind (slumbrix hidden) and
their user-space instructions per second and per wake are counted: a figure
that, unlike CPU time in a virtual machine, does not move with the load.

    bench/host/host_idle.py build/slumbrix [--seconds 120] [--runs 3] [--trace 30] [--instructions 60]
"""

import argparse
import os
import re
import subprocess
import sys
import threading
import time

import dbus

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402

FLOOR_PROGRAM = r"""
#include <poll.h>
int main(void) {
    for (;;) poll(0, 0, 500);
}
"""
SETTLE = 3.0  # seconds after a change before a window of measurement opens
PASS_SECONDS = 0.5
TICKS = os.sysconf("SC_CLK_TCK")
SLEEP_SETTING_USEC = 30 * 60 * 1_000_000  # the system's sleep after 30 idle minutes, for the countdown
ACTIVE_PATH = [(300, 300), (700, 500)]  # the pointer goes to and fro between these, on no corner


# -- /proc -------------------------------------------------------------------

def cpu_seconds(pid):
    """CPU time of all the process's threads: in nanoseconds from schedstat
    where the kernel keeps it (a clock tick is 10 ms, coarser than the whole
    idle cost of a minute), else utime + stime in ticks."""
    try:
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        return total / 1e9
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime of all threads


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


def context_switches(pid):
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                text = f.read()
        except OSError:
            continue  # a thread that just ended
        total += sum(int(n) for n in re.findall(r"(?:non)?voluntary_ctxt_switches:\s+(\d+)", text))
    return total


def cpu_side_by_side(pids, seconds):
    """CPU % of a core of each pid over `seconds`, and slumbrix's context switches."""
    start = {name: cpu_seconds(pid) for name, pid in pids.items()}
    switches = context_switches(pids["slumbrix"])
    time.sleep(seconds)
    cpu = {name: 100.0 * (cpu_seconds(pid) - start[name]) / seconds for name, pid in pids.items()}
    return cpu, (context_switches(pids["slumbrix"]) - switches) / (seconds / PASS_SECONDS)


# -- sockets -----------------------------------------------------------------

def socket_inodes(pid):
    inodes = set()
    for fd in os.listdir(f"/proc/{pid}/fd"):
        try:
            m = re.match(r"socket:\[(\d+)\]", os.readlink(f"/proc/{pid}/fd/{fd}"))
        except OSError:
            continue
        if m:
            inodes.add(m.group(1))
    return inodes


def sockets_to(desktop, pid, names):
    """Inodes of pid's sockets whose other end belongs to one of the desktop's
    processes called `names` (the X server, the bus daemons)."""
    peer = {}
    for line in subprocess.run(["ss", "-xH"], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) >= 8:
            peer[fields[5]] = fields[7]  # local inode -> peer inode
    servers = set()
    for name, process in desktop.processes:
        if name in names:
            servers |= socket_inodes(process.pid)
    return {peer[s] for s in servers if s in peer} & socket_inodes(pid)


# -- strace ------------------------------------------------------------------

CALL = re.compile(r"^(\d+)\s+(\w+)\((.*)")
RESUMED = re.compile(r"^(\d+)\s+<\.\.\. (\w+) resumed>(.*)")
RESULT = re.compile(r"\)\s+=\s+(-?\d+)")
WRITES = {"write", "writev", "sendmsg", "sendto"}
READS = {"read", "readv", "recvmsg", "recvfrom"}


def trace(desktop, pid, seconds, out):
    """strace of every thread for `seconds`: its system calls and the traffic
    on its X connections and bus connections, each per pass."""
    x_sockets = sockets_to(desktop, pid, {"xvfb"})
    bus = sockets_to(desktop, pid, {"system-bus", "session-bus"})
    subprocess.run(["timeout", "-s", "INT", str(seconds), "strace", "-f", "-yy", "-o", out, "-p", str(pid)],
                   capture_output=True)
    calls, spawned, on_bus = 0, 0, 0
    writes, reads, exchanges = 0, 0, 0
    pending = {}  # tid -> (syscall, args) of an unfinished call
    waiting = {}  # X socket inode -> written to since its last read
    with open(out) as f:
        for line in f:
            resumed = RESUMED.match(line)
            if resumed:
                tid, name, rest = resumed.groups()
                name, args = pending.pop(tid, (name, ""))
                args += rest
            else:
                m = CALL.match(line)
                if not m:
                    continue  # signals, exits
                tid, name, args = m.groups()
                calls += 1
                if "<unfinished ...>" in args:
                    pending[tid] = (name, args.replace("<unfinished ...>", ""))
                    continue
            if re.match(r"(fork|vfork|clone3?|execve)$", name):
                spawned += 1
            first = re.match(r"\d+<[^>]*\[(\d+)->", args)
            inode = first.group(1) if first else None
            if inode in bus:
                on_bus += 1
            if inode not in x_sockets:
                continue
            result = RESULT.search(args)
            returned = int(result.group(1)) if result else -1
            if name in WRITES and returned > 0:
                writes += 1
                waiting[inode] = True
            elif name in READS and returned > 0:
                reads += 1
                if waiting.get(inode):
                    exchanges += 1
                waiting[inode] = False
    passes = seconds / PASS_SECONDS
    return {"syscalls": calls / passes, "x_writes": writes / passes, "x_reads": reads / passes,
            "x_exchanges": exchanges / passes, "spawned": spawned, "on_bus": on_bus,
            "x_connections": len(x_sockets)}


# -- the desktop ---------------------------------------------------------------

class PointerMover:
    """Moves the pointer to and fro ten times a second, as a busy user does."""

    def __init__(self, desktop):
        self.desktop = desktop
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        i = 0
        while not self.stop.is_set():
            x, y = ACTIVE_PATH[i % len(ACTIVE_PATH)]
            self.desktop.xdotool("mousemove", x + i % 7, y, check=False)
            i += 1
            self.stop.wait(0.1)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()


def set_sleep_setting(desktop, usec):
    action = "suspend" if usec else "ignore"
    desktop.logind.mock.UpdateProperties(harness.MANAGER_IFACE, {"IdleAction": action,
                                                                 "IdleActionUSec": dbus.UInt64(usec)})


def show_main_window(desktop):
    """A second start hands over to the running one, which shows its window."""
    second = desktop.start("slumbrix-second", [desktop.binary])
    if second.wait(10) != 0:
        raise AssertionError("a second start did not hand over")
    return harness.wait_until(lambda: desktop.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 5,
                              "the main window to show")


def build_floor(logdir):
    """The floor program, built into the log folder."""
    os.makedirs(logdir, exist_ok=True)
    source, program = os.path.join(logdir, "floor.c"), os.path.join(logdir, "floor")
    with open(source, "w") as f:
        f.write(FLOOR_PROGRAM)
    subprocess.run(["cc", "-O2", "-o", program, source], check=True)
    return program


def one_run(binary, logdir, args, floor):
    result = {}
    with harness.Desktop(binary, os.path.join(logdir, "slumbrix")) as desk, \
            harness.Desktop(binary, os.path.join(logdir, "xautolock")) as other:
        locker = other.start("xautolock", ["xautolock", "-time", "10", "-locker", "true"])
        bare = other.start("floor", [floor])
        desk.start_slumbrix()
        pids = {"slumbrix": desk.slumbrix.pid, "xautolock": locker.pid, "floor": bare.pid}

        desk.key("ctrl+w")  # hidden, as it runs all day
        harness.wait_until(lambda: not desk.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 5,
                           "the main window to hide")
        desk.move_pointer(*harness.REST_POINT)
        time.sleep(SETTLE)
        result["hidden"], result["hidden_ctx"] = cpu_side_by_side(pids, args.seconds)
        result["idle"] = trace(desk, desk.slumbrix.pid, args.trace, os.path.join(desk.logdir, "strace-idle.txt"))
        result["idle"]["ctx"] = result["hidden_ctx"]

        with PointerMover(desk):
            time.sleep(1)
            switches = context_switches(desk.slumbrix.pid)
            time.sleep(args.trace)
            active_ctx = (context_switches(desk.slumbrix.pid) - switches) / (args.trace / PASS_SECONDS)
            result["active"] = trace(desk, desk.slumbrix.pid, args.trace,
                                     os.path.join(desk.logdir, "strace-active.txt"))
            result["active"]["ctx"] = active_ctx
        desk.move_pointer(*harness.REST_POINT)

        set_sleep_setting(desk, SLEEP_SETTING_USEC)
        main_window = show_main_window(desk)
        desk.move_pointer(*harness.REST_POINT)
        time.sleep(SETTLE)
        desk.screenshot(main_window, os.path.join(desk.logdir, "counting.png"))  # the status line as it counts
        result["counting"], counting_ctx = cpu_side_by_side(pids, args.seconds)
        result["count"] = trace(desk, desk.slumbrix.pid, args.trace, os.path.join(desk.logdir, "strace-count.txt"))
        result["count"]["ctx"] = counting_ctx

        desk.assert_running()
        result["rss_kib"] = peak_rss_kib(desk.slumbrix.pid)
        result["xautolock_rss_kib"] = peak_rss_kib(locker.pid)
    return result


# -- instructions ------------------------------------------------------------

def callgrind_total(path):
    """The instruction count of a callgrind dump ("totals:" or "summary:" line)."""
    with open(path) as f:
        for line in f:
            if line.startswith(("totals:", "summary:")):
                return int(line.split()[1])
    raise AssertionError(f"no totals in {path}")


def instructions(binary, logdir, seconds):
    """User-space instructions per second of both programs while idle (slumbrix
    hidden), under callgrind, counted only over the window: a count that does
    not drift with the load of the machine, unlike CPU time."""
    result = {}
    with harness.Desktop(binary, os.path.join(logdir, "slumbrix")) as desk, \
            harness.Desktop(binary, os.path.join(logdir, "xautolock")) as other:
        outs = {name: os.path.join(logdir, f"callgrind.{name}") for name in ("slumbrix", "xautolock")}
        grind = ["valgrind", "--tool=callgrind", "--instr-atstart=no"]
        desk.move_pointer(*harness.REST_POINT)
        desk.slumbrix = desk.start("slumbrix", grind + ["--callgrind-out-file=" + outs["slumbrix"], binary])
        locker = other.start("xautolock", grind + ["--callgrind-out-file=" + outs["xautolock"],
                                                  "xautolock", "-time", "10", "-locker", "true"])
        harness.wait_until(lambda: desk.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 60, "the main window")
        desk.key("ctrl+w")
        harness.wait_until(lambda: not desk.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 10,
                           "the main window to hide")
        time.sleep(SETTLE * 2)
        pids = {"slumbrix": desk.slumbrix.pid, "xautolock": locker.pid}
        for pid in pids.values():
            subprocess.run(["callgrind_control", "-i", "on", str(pid)], check=True, capture_output=True)
        time.sleep(seconds)
        for pid in pids.values():
            subprocess.run(["callgrind_control", "-d", str(pid)], check=True, capture_output=True)
        for name, pid in pids.items():
            dumps = [f for f in os.listdir(logdir) if f.startswith(f"callgrind.{name}.")]
            result[name] = sum(callgrind_total(os.path.join(logdir, f)) for f in dumps) / seconds
        desk.assert_running()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--seconds", type=float, default=120.0, help="each CPU window (default 120)")
    parser.add_argument("--runs", type=int, default=3, help="repeats (default 3)")
    parser.add_argument("--trace", type=float, default=30.0, help="each strace window (default 30)")
    parser.add_argument("--instructions", type=float, default=60.0,
                        help="the callgrind window of the instruction count, 0 for none (default 60)")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    logroot = os.path.join(os.path.dirname(binary), "bench-host-idle")

    floor = build_floor(logroot)
    runs = [one_run(binary, os.path.join(logroot, f"run{i + 1}"), args, floor) for i in range(args.runs)]
    counted = instructions(binary, os.path.join(logroot, "instructions"), args.instructions) \
        if args.instructions > 0 else None

    print(f"CPU in % of one core, side by side over {args.seconds:.0f} s per phase"
          f" (after {SETTLE:.0f} s of settling); ratio = slumbrix / xautolock;")
    print("floor: a bare loop waking every 500 ms, as slumbrix does; over floor: slumbrix's CPU above it per pass:")
    print(f"{'run':<4} {'phase':<9} {'slumbrix %':>11} {'xautolock %':>12} {'floor %':>8} {'ratio':>6}"
          f" {'over floor':>11} {'slumbrix RSS':>13} {'xautolock RSS':>14}")
    for i, r in enumerate(runs, 1):
        for phase in ("hidden", "counting"):
            s, x, f = r[phase]["slumbrix"], r[phase]["xautolock"], r[phase]["floor"]
            ratio = f"{s / x:6.2f}" if x > 0 else "   inf"
            above_us = (s - f) / 100 * PASS_SECONDS * 1e6
            print(f"{i:<4} {phase:<9} {s:>11.3f} {x:>12.3f} {f:>8.3f} {ratio} {above_us:>8.0f} us"
                  f" {r['rss_kib'] / 1024:>9.1f} MiB {r['xautolock_rss_kib'] / 1024:>10.1f} MiB")
    print("(RSS: the peak, VmHWM)")
    print()
    print(f"slumbrix per pass ({args.trace:.0f} s windows, {args.trace / PASS_SECONDS:.0f} passes each):")
    print(f"{'run':<4} {'user':<8} {'syscalls':>9} {'ctx sw':>7} {'X writes':>9} {'X reads':>8}"
          f" {'X exchanges':>12} {'processes':>10} {'bus I/O':>8}")
    for i, r in enumerate(runs, 1):
        for state, label in (("idle", "idle"), ("active", "active"), ("count", "counting")):
            t = r[state]
            print(f"{i:<4} {label:<8} {t['syscalls']:>9.1f} {t['ctx']:>7.1f} {t['x_writes']:>9.2f}"
                  f" {t['x_reads']:>8.2f} {t['x_exchanges']:>12.2f} {t['spawned']:>10} {t['on_bus']:>8}")
    print()
    print("idle and active: main window hidden; counting: main window shown, the status line counting down.")
    print("X exchanges: a write to the X server answered by data read back on the same connection,")
    print(f"over slumbrix's {runs[0]['idle']['x_connections']} X connections; each X round trip is one, so it")
    print("bounds the round trips per pass from above. processes: process starts while traced;")
    print("bus I/O: reads and writes on its D-Bus connections while traced (both should be 0).")
    if counted:
        s, x = counted["slumbrix"], counted["xautolock"]
        print()
        print(f"User-space instructions while idle (callgrind, {args.instructions:.0f} s, slumbrix hidden):")
        print(f"  slumbrix  {s:>9.0f} per second, {s * PASS_SECONDS:>7.0f} per wake (a pass every 500 ms)")
        print(f"  xautolock {x:>9.0f} per second, {x:>7.0f} per wake (every second)")
        print(f"  ratio per second {s / x:.2f}, per wake {s * PASS_SECONDS / x:.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
