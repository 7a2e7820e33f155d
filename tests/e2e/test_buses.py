"""End-to-end tests of slumbrix where one bus goes only part of the way.

Run as test_slumbrix.py is run (see there)."""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_slumbrix as e2e  # noqa: E402
from harness import wait_until  # noqa: E402
from test_slumbrix import SlumbrixTestCase  # noqa: E402

# How a bus goes part of the way (harness.Desktop's `part_way` styles): a
# socket that never answers; OK to the AUTH line, then nothing; a tcp:
# listener that never answers; OK to the AUTH line, then nothing, in a folder
# named with a ',' (for the session bus, the runtime folder's "bus").
STYLES = ("silent", "auth", "tcp", "comma")
CALL_BOUND = 0.5  # Bus::kCallBound


class PartWayBusTest(SlumbrixTestCase):
    """One bus goes only part of the way, the other answers: the window maps
    at once, the other bus serves what needs it within a call's bound, and
    SIGTERM ends slumbrix with status 0."""

    tray = True

    def start_with(self, kind, style):
        if self.desktop:
            self.desktop.close()
        self.desktop = harness.Desktop(e2e.BINARY, os.path.join(self.logdir, style), tray=self.tray,
                                       part_way=(kind, style))
        d = self.desktop
        launched = d.launch_slumbrix()
        mapped = d.wait_for_main_window(timeout=10)
        self.assertLess(mapped - launched, 1.0, "the main window mapped more than 1 s after the start")
        wait_until(d.part_way_bus.connections, 5, "a connection to the part-way bus")
        d.activate(d.main_window)
        return d

    def assert_sigterm_ends_within(self, seconds):
        d = self.desktop
        d.slumbrix.send_signal(signal.SIGTERM)
        try:
            code = d.slumbrix.wait(seconds)
        except subprocess.TimeoutExpired:
            self.fail(f"slumbrix did not end within {seconds} s of SIGTERM")
        self.assertEqual(code, 0, d.slumbrix_said())

    def test_the_session_bus_part_way_leaves_sleep_now_and_sigterm_prompt(self):
        for style in STYLES:
            with self.subTest(style=style):
                d = self.start_with("session", style)
                time.sleep(0.3)
                pressed = time.time()
                d.key("ctrl+0")  # Sleep Now, through logind on the system bus
                called = self.wait_for_call("Suspend", 3, after=pressed)
                self.assertLessEqual(called - pressed, CALL_BOUND + 0.2, "Suspend came late")
                self.assert_sigterm_ends_within(2)

    def test_the_system_bus_part_way_leaves_the_hand_over_and_sigterm_prompt(self):
        for style in STYLES:
            with self.subTest(style=style):
                d = self.start_with("system", style)
                d.key("ctrl+w")  # File > Close hides the main window
                wait_until(lambda: not d.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 5,
                           "the main window to hide")
                # A second start hands over through the session bus and ends.
                started = time.monotonic()
                second = d.start("slumbrix-second", [e2e.BINARY])
                try:
                    self.assertEqual(second.wait(3), 0)
                except subprocess.TimeoutExpired:
                    self.fail("the second start did not end within 3 s")
                wait_until(lambda: d.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 1,
                           "the main window to show again")
                self.assertLess(time.monotonic() - started, 3.0)
                self.assert_sigterm_ends_within(2)


if __name__ == "__main__":
    sys.exit(e2e.main(sys.modules[__name__]))
