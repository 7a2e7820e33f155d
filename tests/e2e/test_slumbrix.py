"""End-to-end tests of the slumbrix binary on a private desktop.

Run: /usr/bin/python3 test_slumbrix.py --binary PATH --out FOLDER [TestCase.test_name ...]
The last line of the output is "N passed, N failed"; the exit code is non-zero
when a test fails. Logs of every process land in FOLDER/logs/<test>/, the
screenshots in FOLDER/screenshots/.
"""

import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import SCREEN_WIDTH, SESSION_ID, wait_until  # noqa: E402

BINARY = None
OUT = None

SLEEP_CORNER = (SCREEN_WIDTH - 1, 0)                      # code 2, the default sleep corner
AWAY = harness.REST_POINT  # off the main window, which opens in the middle

# Controls of the main window: (left, top) of a point inside each, in the
# window's content area.
CHECKBOX_LOCK_SCREEN = (10 + 9, 439 + 10)
FADESPOT_0 = (33 + 8, 142 + 8)  # the top-left sleep-corner button
LABEL_STATUS = (10 + 100, 501 + 10)

# Menu commands as keys: Alt+F opens File (its access key), Right walks on to
# Edit and Sleep; each menu opens with its first enabled item active.
SLEEP_MENU = ("alt+f", "Right", "Right")
SLEEP_ITEMS = ["Disable Sleep", "Suspend Sleep for 30 minutes", "Suspend Sleep for 1 hour",
               "Suspend Sleep for 2 hours", "Suspend Sleep for 6 hours", "Custom...", "Resume Sleep",
               "Sleep Now"]


class SlumbrixTestCase(unittest.TestCase):
    """Each test gets a desktop of its own; `self.desktop` is the one it started last."""

    tray = False

    def setUp(self):
        self.logdir = os.path.join(OUT, "logs", self.id().split(".", 1)[1])
        self.desktop = None

    def tearDown(self):
        if self.desktop:
            self.desktop.close()

    def start(self, settings=None):
        """A fresh desktop with slumbrix running; `settings` is written first."""
        if self.desktop:
            self.desktop.close()
        self.desktop = harness.Desktop(BINARY, self.logdir, tray=self.tray)
        if settings is not None:
            self.desktop.write_settings(settings)
        self.desktop.start_slumbrix()
        return self.desktop

    def choose_sleep_command(self, text):
        """Chooses an item of the Sleep menu with the keyboard."""
        d = self.desktop
        d.xdotool("windowactivate", "--sync", d.main_window, check=False)
        d.key(*SLEEP_MENU, *["Down"] * SLEEP_ITEMS.index(text), "Return")
        time.sleep(0.2)

    def wait_for_call(self, method, timeout, after=0.0):
        """Time of the first call of a logind method after `after`."""
        return wait_until(lambda: self.desktop.logind.first_time(method, after), timeout,
                          f"{method} at the logind mock")

    def idle_readings(self, count):
        """The idle time in ms, read every half second, `count` times."""
        readings = []
        for _ in range(count):
            time.sleep(0.5)
            readings.append(self.desktop.idle_ms())
        return readings

    def dialogs(self):
        """Open windows of slumbrix other than the main window and the tray icon."""
        return [w for w, _, g in self.desktop.windows() if w != self.desktop.main_window and g[2] >= 64]

    def screenshot_path(self, name):
        return os.path.join(OUT, "screenshots", name + ".png")


class HotCornerTest(SlumbrixTestCase):

    def test_sleep_corner_suspends_after_the_delay_locking_first_when_asked(self):
        for lock in (False, True):
            with self.subTest(lock_desktop=lock):
                d = self.start(settings={"screenLockActive": "true"} if lock else None)
                moved = d.move_pointer(*SLEEP_CORNER)
                suspended = self.wait_for_call("Suspend", 6)
                self.assertGreaterEqual(suspended - moved, 1.45, "Suspend came before the 1.5 s delay")
                self.assertLessEqual(suspended - moved, 2.6, "Suspend came long after the delay")
                time.sleep(1.5)  # nothing more follows while the pointer rests there
                self.assertEqual(d.logind.calls("Suspend"), [[False]])
                self.assertEqual(d.logind.calls("LockSessions"), [])
                if lock:
                    self.assertEqual(len(d.logind.lock_calls()), 1, d.logind.events())
                    lock_time = d.logind.first_time("LockSession") or d.logind.first_time("Lock")
                    self.assertLessEqual(lock_time, suspended, "the desktop was locked after Suspend")
                    for args in d.logind.calls("LockSession"):
                        self.assertEqual(args, [SESSION_ID])
                else:
                    self.assertEqual(d.logind.lock_calls(), [])

    def test_moving_away_in_time_cancels_the_sleep(self):
        d = self.start()
        d.move_pointer(*SLEEP_CORNER)
        time.sleep(0.6)
        d.move_pointer(*AWAY)
        time.sleep(2.5)
        self.assertEqual(d.logind.calls("Suspend"), [], "the sleep corner was not cancelled")
        # The corner still acts once the pointer comes back and stays.
        d.move_pointer(*SLEEP_CORNER)
        self.wait_for_call("Suspend", 6)

    def test_sleep_now_shortcut_suspends_at_once(self):
        d = self.start(settings={"screenLockActive": "true"})
        pressed = time.time()
        d.key("ctrl+0")
        suspended = self.wait_for_call("Suspend", 3, after=pressed)
        self.assertLess(suspended - pressed, 1.5)
        self.assertEqual(len(d.logind.lock_calls()), 1)
        self.assertEqual(d.logind.calls("Suspend"), [[False]])


class KeepAwakeTest(SlumbrixTestCase):

    def test_disable_sleep_keeps_the_idle_time_from_growing(self):
        # "Allow screen dimming" does not change how Disable Sleep keeps awake.
        d = self.start(settings={"screenDimActive": "true"})
        time.sleep(2.5)
        self.assertGreaterEqual(d.idle_ms(), 2000, "the idle time does not grow even before Disable Sleep")
        self.choose_sleep_command("Disable Sleep")
        readings = self.idle_readings(8)
        self.assertLess(max(readings), 1200, f"idle time grew while sleep was disabled: {readings}")
        self.assertEqual(d.logind.inhibitors(), [])
        # Resume Sleep lets it grow again.
        self.choose_sleep_command("Resume Sleep")
        time.sleep(3)
        self.assertGreaterEqual(d.idle_ms(), 2000)

    def test_custom_duration_typed_in_its_window_keeps_the_machine_awake(self):
        d = self.start()
        self.choose_sleep_command("Custom...")
        wait_until(self.dialogs, 5, "the custom-duration window")
        d.key("1", "x", "2", "Return")  # the letter is refused; Return presses OK
        wait_until(lambda: not self.dialogs(), 5, "the custom-duration window to close on Return")
        readings = self.idle_readings(6)
        self.assertLess(max(readings), 1200, f"idle time grew during the custom suspension: {readings}")
        d.screenshot(d.main_window, self.screenshot_path("main-window-custom-suspension"))

    def test_screen_dimming_holds_one_idle_inhibitor_for_a_timed_suspension(self):
        d = self.start(settings={"screenDimActive": "true"})
        self.choose_sleep_command("Suspend Sleep for 30 minutes")
        wait_until(d.logind.inhibitors, 3, "an inhibitor at logind")
        samples = []
        for _ in range(10):
            time.sleep(0.3)
            samples.append(d.logind.inhibitors())
        for held in samples:
            self.assertEqual(len(held), 1, f"inhibitors held over time: {samples}")
            what, who, _, mode = held[0]
            self.assertEqual((what, mode), ("idle", "block"))
            self.assertEqual(who, "Slumbrix")
        # Screen dimming allowed: the program does not report user activity.
        self.assertGreaterEqual(d.idle_ms(), 2500)

        resumed = time.time()
        self.choose_sleep_command("Resume Sleep")
        wait_until(lambda: not d.logind.inhibitors(), 4, "the inhibitor to be released")
        released = time.time() - resumed
        self.assertGreaterEqual(released, 0.4, "released before the watchdog could run out")
        self.assertLessEqual(released, 2.8, "released long after the watchdog's second")

    def test_a_killed_program_leaves_no_inhibitor(self):
        d = self.start(settings={"screenDimActive": "true"})
        self.choose_sleep_command("Suspend Sleep for 1 hour")
        wait_until(d.logind.inhibitors, 3, "an inhibitor at logind")
        killed = time.time()
        d.kill_slumbrix()
        wait_until(lambda: not d.logind.inhibitors(), 2, "the inhibitor to go with the killed program")
        self.assertLess(time.time() - killed, 1.0)


class WakeTest(SlumbrixTestCase):

    def test_a_wake_locks_the_desktop_when_lock_desktop_is_on(self):
        for lock in (True, False):
            with self.subTest(lock_desktop=lock):
                d = self.start(settings={"screenLockActive": "true" if lock else "false"})
                woke = time.time()
                d.logind.emit_prepare_for_sleep(False)
                if lock:
                    wait_until(d.logind.lock_calls, 3, "a lock after the wake")
                    time.sleep(1)
                    self.assertEqual(len(d.logind.lock_calls()), 1)
                else:
                    time.sleep(2)
                    self.assertEqual(d.logind.lock_calls(), [])
                self.assertIsNone(d.logind.first_time("Suspend", after=woke))
                d.assert_running()


class SettingsTest(SlumbrixTestCase):

    def test_choices_are_saved_on_pointer_moves_and_kept_after_a_restart(self):
        d = self.start()
        self.assertFalse(d.read_settings(), "settings were written before any save")
        d.move_pointer(*d.content_point(*LABEL_STATUS))
        saved = wait_until(d.read_settings, 3, "the settings file after a move over the window")
        self.assertEqual(saved.get("SleepSpot"), "2")
        self.assertEqual(saved.get("NeverSleepSpot"), "3")

        d.click_content(*FADESPOT_0)             # sleep corner: top-left
        d.click_content(*CHECKBOX_LOCK_SCREEN)   # "Lock Desktop" on
        d.move_pointer(*d.content_point(*LABEL_STATUS))
        # Each move over the window rewrites the file; the last one has both choices.
        chosen = {"SleepSpot": "1", "screenLockActive": "true"}
        wait_until(lambda: chosen.items() <= (d.read_settings() or {}).items(), 3,
                   f"{chosen} in the settings file")
        d.screenshot(d.main_window, self.screenshot_path("main-window-changed"))
        d.move_pointer(*AWAY)

        d.quit_slumbrix()
        self.assertEqual(d.read_settings().get("SleepSpot"), "1")
        d.start_slumbrix()
        d.screenshot(d.main_window, self.screenshot_path("main-window-after-restart"))
        # The loaded choices act: the old corner is quiet, the new one sleeps
        # and the desktop is locked first.
        d.move_pointer(*SLEEP_CORNER)
        time.sleep(2.5)
        self.assertEqual(d.logind.calls("Suspend"), [], "the old sleep corner still acts")
        d.move_pointer(0, 0)
        self.wait_for_call("Suspend", 6)
        self.assertEqual(len(d.logind.lock_calls()), 1)


class LifecycleTest(SlumbrixTestCase):

    def test_a_second_start_shows_the_running_window_and_ends(self):
        d = self.start()
        first = d.slumbrix
        d.key("ctrl+w")  # File > Close hides the main window
        wait_until(lambda: not d.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 5, "the main window to hide")
        second = d.start("slumbrix-second", [BINARY])
        self.assertEqual(second.wait(10), 0)
        wait_until(lambda: d.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), 5, "the main window to show again")
        self.assertIsNone(first.poll(), "the running slumbrix ended")

    def test_sigterm_quits_as_the_quit_item_does(self):
        d = self.start()
        self.assertFalse(d.read_settings(), "settings were written before the quit")
        d.slumbrix.send_signal(signal.SIGTERM)
        self.assertEqual(d.slumbrix.wait(10), 0)
        saved = d.read_settings()
        self.assertEqual((saved.get("SleepSpot"), saved.get("NeverSleepSpot")), ("2", "3"))

    def test_without_an_x_display_it_says_so_and_ends(self):
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        with tempfile.TemporaryDirectory() as home:
            env.update(HOME=home, XDG_RUNTIME_DIR=home)
            result = subprocess.run([BINARY], env=env, capture_output=True, text=True, timeout=20)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(result.stderr.splitlines(), ["slumbrix: no X display (DISPLAY is not set): "
                                                      "Slumbrix needs an X11 desktop"])


class ScreenshotTest(SlumbrixTestCase):
    tray = True

    def test_screenshots_of_the_windows_and_the_tray_menu(self):
        d = self.start()
        d.move_pointer(*AWAY)
        time.sleep(0.6)
        path = d.screenshot(d.main_window, self.screenshot_path("main-window"))
        self.assertTrue(os.path.getsize(path) > 0)

        # Sleep menu open over the window.
        d.key(*SLEEP_MENU)
        time.sleep(0.5)
        x, y, width, height = d.geometry(d.main_window)
        d.screenshot_area(x - 10, y - 30, 420, height + 40, self.screenshot_path("sleep-menu"))
        d.key("Escape", "Escape", "Escape")

        # About window: Edit > About Slumbrix.
        d.key("alt+e")
        time.sleep(0.3)
        d.screenshot_area(x - 10, y - 30, 420, height + 40, self.screenshot_path("edit-menu"))
        d.key("Down", "Return")  # from "Preferences...", the first enabled item
        about = wait_until(lambda: d.find_window("^About Slumbrix$"), 5, "the About window")
        time.sleep(0.5)
        d.screenshot(about, self.screenshot_path("about-window"))
        d.key("ctrl+w")
        wait_until(lambda: not d.find_window("^About Slumbrix$"), 5, "the About window to close")

        # Custom-duration window: Sleep > Custom...
        self.choose_sleep_command("Custom...")
        custom = wait_until(self.dialogs, 5, "the custom-duration window")[0]
        d.click_in(custom, 112 + 40, 13 + 11)  # into the text field
        d.key("1", "2")
        time.sleep(0.5)
        d.screenshot(custom, self.screenshot_path("custom-duration-window"))
        d.click_in(custom, 112 + 40, 45 + 10)  # Cancel
        wait_until(lambda: not self.dialogs(), 5, "the custom-duration window to close")

        # The tray icon and its menu (the Dock menu), which marks the
        # suspension in force.
        self.choose_sleep_command("Suspend Sleep for 1 hour")
        time.sleep(1.2)  # the pass that stores the mark
        icons = [w for w, _, g in d.windows() if g[2] < 64 and g[3] < 64]
        self.assertTrue(icons, f"no tray icon among {d.windows()}")
        ix, iy, iw, ih = d.geometry(icons[0])
        d.xdotool("mousemove", "--sync", ix + iw // 2, iy + ih // 2, "click", 3)
        time.sleep(0.8)
        d.screenshot_area(ix - 300, iy - 320, 600, 360, self.screenshot_path("tray-menu"))
        d.key("Escape")
        d.assert_running()


def main():
    global BINARY, OUT
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    BINARY = os.path.abspath(args.binary)
    OUT = os.path.abspath(args.out)
    # A kill of the harness (a test timeout) ends the processes through
    # PR_SET_PDEATHSIG; SIGTERM and SIGINT unwind through the tests' cleanup.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    loader = unittest.TestLoader()
    module = sys.modules[__name__]
    suite = loader.loadTestsFromNames(args.tests, module) if args.tests else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    failed = len(result.failures) + len(result.errors)
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and result.testsRun > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
