#!/usr/bin/python3
"""How often slumbrix writes its settings file while the pointer moves over
its main window and nothing changes.

The main window saves the settings on every pointer movement over it. The
program runs on a private desktop (the end-to-end harness: Xvfb, openbox,
private buses with a logind mock) with a settings file from an earlier run;
xdotool moves the pointer to and fro over the window without a pause. After a
first second of movement (the first save of a run may write a real change),
slumbrix is traced with strace for SECONDS (10 unless given): each file written
ends in one rename, and each write flushes the file and its folder (fsync).

    bench/host/settings_writes.py build/slumbrix [SECONDS]
"""

import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402

WARM_UP = 1.0
STEP = 0.002  # seconds between two pointer moves
CALLS = ("fsync", "fdatasync", "rename", "renameat", "renameat2", "linkat")
SETTINGS = {"SleepSpot": "2", "NeverSleepSpot": "3", "TimerActive": "false", "suspendedApps": "",
            "screenDimActive": "false", "screenLockActive": "false"}


def move_to_and_fro(desktop, seconds):
    """One xdotool process that moves the pointer between two points of the
    main window's content area for `seconds`."""
    a = desktop.content_point(60, 300)
    b = desktop.content_point(190, 300)
    chain = []
    for i in range(int(seconds / STEP)):
        x, y = a if i % 2 == 0 else b
        chain += ["mousemove", str(x), str(y), "sleep", str(STEP)]
    return desktop.start("pointer", ["xdotool", *chain])


def trace(pid, seconds, out):
    subprocess.run(["timeout", "-s", "INT", str(seconds), "strace", "-f", "-qq", "-o", out,
                    "-e", "trace=" + ",".join(CALLS), "-p", str(pid)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    counts = dict.fromkeys(CALLS, 0)
    with open(out) as f:
        for line in f:
            m = re.match(r"\d+\s+(\w+)\(", line)
            if m and m.group(1) in counts:
                counts[m.group(1)] += 1
    return counts


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    binary = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    logdir = os.path.join(os.path.dirname(binary), "bench-logs", "settings_writes")
    with harness.Desktop(binary, logdir) as d:
        d.write_settings(SETTINGS)
        d.start_slumbrix()
        pointer = move_to_and_fro(d, WARM_UP + seconds + 2)
        time.sleep(WARM_UP)
        counts = trace(d.slumbrix.pid, seconds, os.path.join(logdir, "strace.txt"))
        d.stop(pointer)
        d.assert_running()
        files = counts["rename"] + counts["renameat"] + counts["renameat2"]
        syncs = counts["fsync"] + counts["fdatasync"]
        print(f"pointer moving over the main window for {seconds:g} s, nothing changed:")
        print(f"  files written: {files} ({files / seconds:.1f} per second)")
        print(f"  fsync calls:   {syncs} ({syncs / seconds:.1f} per second)")
        print(f"  links made:    {counts['linkat']}")
        print(f"  settings file afterwards: {d.read_settings()}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
