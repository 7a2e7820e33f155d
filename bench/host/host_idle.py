#!/usr/bin/python3
"""What slumbrix costs while it sits idle on a desktop, beside xautolock.

Each program runs alone on a private desktop (Xvfb, openbox, private system
and session buses with a logind mock: the end-to-end harness), untouched, for
SECONDS (60 unless given). Measured from /proc: CPU time (user + system) over
the idle window after a settling time, CPU time since start, and the peak
resident set (VmHWM). Then slumbrix is traced with strace for 5 s: it must
start no process and exchange nothing with either D-Bus bus while idle (a pass
asks the X server for the idle time and the pointer, nothing else).

    bench/host/host_idle.py build/platform/host/slumbrix [SECONDS]
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402

SETTLE = 3.0  # seconds after start before the idle window opens
TRACE = 5.0
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime


def peak_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        return int(re.search(r"VmHWM:\s+(\d+) kB", f.read()).group(1))


def measure(process, seconds):
    time.sleep(SETTLE)
    start_cpu = cpu_seconds(process.pid)
    time.sleep(seconds)
    idle_cpu = cpu_seconds(process.pid) - start_cpu
    return {"idle_cpu_s": idle_cpu, "total_cpu_s": cpu_seconds(process.pid),
            "cpu_percent": 100.0 * idle_cpu / seconds, "peak_rss_kib": peak_rss_kib(process.pid)}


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


def bus_sockets(desktop, pid):
    """Inodes of pid's sockets whose other end is one of the desktop's bus daemons."""
    peer = {}
    for line in subprocess.run(["ss", "-xH"], capture_output=True, text=True).stdout.splitlines():
        fields = line.split()
        if len(fields) >= 8:
            peer[fields[5]] = fields[7]  # local inode -> peer inode
    daemons = set()
    for name, process in desktop.processes:
        if name.endswith("-bus"):
            daemons |= socket_inodes(process.pid)
    return {peer[d] for d in daemons if d in peer} & socket_inodes(pid)


def trace(desktop, pid, logdir):
    """Process starts and D-Bus traffic of pid and its threads for TRACE seconds."""
    bus = bus_sockets(desktop, pid)
    out = os.path.join(logdir, "strace.txt")
    subprocess.run(["timeout", "-s", "INT", str(TRACE), "strace", "-f", "-yy", "-o", out,
                    "-e", "trace=process,%network,write,writev,read,readv", "-p", str(pid)],
                   capture_output=True)
    with open(out) as f:
        lines = f.readlines()
    spawned = [line for line in lines if re.search(r"\b(fork|vfork|clone3?|execve)\(", line)]
    on_bus = [line for line in lines if any(f"[{inode}->" in line for inode in bus)]
    return lines, spawned, bus, on_bus


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 60.0
    logroot = os.path.join(os.path.dirname(binary), "bench-host-idle")

    results = {}
    with harness.Desktop(binary, os.path.join(logroot, "slumbrix")) as desktop:
        desktop.start_slumbrix()
        results["slumbrix"] = measure(desktop.slumbrix, seconds)
        desktop.assert_running()
        lines, spawned, bus, on_bus = trace(desktop, desktop.slumbrix.pid, desktop.logdir)
    with harness.Desktop(binary, os.path.join(logroot, "xautolock")) as desktop:
        locker = desktop.start("xautolock", ["xautolock", "-time", "10", "-locker", "true"])
        results["xautolock"] = measure(locker, seconds)

    print(f"Idle for {seconds:.0f} s under Xvfb (after {SETTLE:.0f} s of settling):")
    print(f"{'program':<10} {'idle CPU s':>11} {'CPU %':>7} {'CPU s since start':>18} {'peak RSS KiB':>13}")
    for name, r in results.items():
        print(f"{name:<10} {r['idle_cpu_s']:>11.2f} {r['cpu_percent']:>7.2f} {r['total_cpu_s']:>18.2f}"
              f" {r['peak_rss_kib']:>13}")
    print(f"slumbrix traced {TRACE:.0f} s while idle: {len(lines)} system calls of the traced kinds,"
          f" {len(spawned)} process starts, {len(on_bus)} reads or writes on its {len(bus)} D-Bus connections")
    for line in (spawned + on_bus)[:20]:
        print("  " + line.rstrip())
    return 1 if spawned or on_bus or not bus else 0


if __name__ == "__main__":
    sys.exit(main())
