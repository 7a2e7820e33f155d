#!/usr/bin/python3
"""Private memory of slumbrix while the "Sleep Off" badge comes and goes.

The program runs on a private desktop (the end-to-end harness: Xvfb, openbox,
private buses with a logind mock) beside a StatusNotifier tray (the tests'
stand-in watcher and host), so that its StatusNotifier item shows the icon.
xdotool puts the pointer on the never-sleep corner and takes it off again
every second: each visit sets the badge and the next pass clears it, so the
icon is drawn with and without the badge about once a second. The program's
private memory (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup) is
read after every visit; for each minute the lowest and highest reading and
the last one are printed. A passing peak (a host fetching new pictures) comes
and goes; the lowest reading should stay flat.

    bench/host/badge_memory.py build/slumbrix [--minutes 5] [--logs FOLDER]
"""

import argparse
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))
import harness  # noqa: E402

NEVER_SLEEP_CORNER = (harness.SCREEN_WIDTH - 1, harness.SCREEN_HEIGHT - 1)
# The never-sleep corner at the lower right, no sleep corner, no own timer.
SETTINGS = {"SleepSpot": "0", "NeverSleepSpot": "3", "TimerActive": "false", "suspendedApps": "",
            "screenDimActive": "false", "screenLockActive": "false"}
VISIT = 1.0  # seconds on the corner, then as long off it


def private_kib(pid):
    total = 0
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            name, _, rest = line.partition(":")
            if name in ("Private_Clean", "Private_Dirty"):
                total += int(rest.split()[0])
    return total


def tool_tip(desktop):
    """The title of the item's tooltip, which holds the badge's words."""
    item = desktop.status_item(desktop.status_registrations()[0])
    return str(item.Get("org.kde.StatusNotifierItem", "ToolTip", dbus_interface="org.freedesktop.DBus.Properties")[2])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("binary")
    parser.add_argument("--minutes", type=float, default=5.0)
    parser.add_argument("--logs", help="folder for the processes' logs (default: bench-logs/ beside the binary)")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    logdir = args.logs or os.path.join(os.path.dirname(binary), "bench-logs", "badge_memory")
    with harness.Desktop(binary, logdir) as d:
        d.write_settings(SETTINGS)
        d.start_status_tray()
        d.start_slumbrix()
        harness.wait_until(d.status_registrations, 5, "the item's registration with the StatusNotifier tray")
        pid = d.slumbrix.pid
        started = time.monotonic()
        print(f"visits to the never-sleep corner every {2 * VISIT:g} s, private memory (MiB) per minute:")
        print(f"  start:    {private_kib(pid) / 1024:.1f}", flush=True)
        visits, minute, readings = 0, 1, []
        while time.monotonic() - started < args.minutes * 60:
            d.move_pointer(*NEVER_SLEEP_CORNER)
            time.sleep(VISIT)
            d.move_pointer(*harness.REST_POINT)
            time.sleep(VISIT)
            visits += 1
            readings.append(private_kib(pid) / 1024)
            if time.monotonic() - started >= minute * 60:
                print(f"  minute {minute}: lowest {min(readings):.1f}, highest {max(readings):.1f}, "
                      f"last {readings[-1]:.1f} ({visits} visits)", flush=True)
                minute, readings = minute + 1, []
            if visits == 1:
                d.move_pointer(*NEVER_SLEEP_CORNER)
                harness.wait_until(lambda: "Sleep Off" in tool_tip(d), 3, "the badge during a visit")
        d.assert_running()
    return 0


if __name__ == "__main__":
    sys.exit(main())
