"""End-to-end tests of the slumbrix binary on a private desktop.

Run: /usr/bin/python3 test_slumbrix.py --binary PATH --out FOLDER [--test-window PATH] [TestCase.test_name ...]
(--test-window: the helper that maps windows of other applications, built as
slumbrix_test_window; the tests that need one are skipped without it.)
The last line of the output is "N passed, N failed"; the exit code is non-zero
when a test fails. Logs of every process land in FOLDER/logs/<test>/, the
screenshots in FOLDER/screenshots/.
"""

import argparse
import ctypes
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import dbus  # noqa: E402
import dbus.bus  # noqa: E402
import harness  # noqa: E402
from harness import SCREEN_HEIGHT, SCREEN_WIDTH, SESSION_ID, wait_until  # noqa: E402

BINARY = None
OUT = None
TEST_WINDOW = None

SLEEP_CORNER = (SCREEN_WIDTH - 1, 0)                      # code 2, the default sleep corner
NEVER_SLEEP_CORNER = (SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1)  # code 3, the default never-sleep corner
AWAY = harness.REST_POINT  # off the main window, which opens in the middle

# Controls of the main window: (left, top) of a point inside each, in the
# window's content area.
CHECKBOX_LOCK_SCREEN = (10 + 9, 439 + 10)
FADESPOT_0 = (33 + 8, 142 + 8)  # the top-left sleep-corner button
BEVEL_ADD = (182 + 20, 327 + 10)  # "Add", which drops down the running applications
LABEL_STATUS = (10 + 100, 501 + 10)

# Menu commands as keys: Alt+F opens File (its access key), Right walks on to
# Edit and Sleep; each menu opens with its first enabled item active.
SLEEP_MENU = ("alt+f", "Right", "Right")
SCREEN_SAVER = "org.freedesktop.ScreenSaver"
SLEEP_ITEMS = ["Disable Sleep", "Suspend Sleep for 30 minutes", "Suspend Sleep for 1 hour",
               "Suspend Sleep for 2 hours", "Suspend Sleep for 6 hours", "Custom...", "Resume Sleep",
               "Sleep Now"]
# The tray menu: the same commands, "Slumbrix Preferences" and the platform's
# Quit, one row of text each (separators hold none).
DOCK_ITEMS = SLEEP_ITEMS + ["Slumbrix Preferences", "Quit"]
# Help > Slumbrix Help, which shows a message box.
HELP_ITEM = ("alt+f", "Right", "Right", "Right", "Return")


class FileReplacements:
    """Counts, with inotify, how often a file is replaced whole (a new file
    renamed into its place, as slumbrix writes its settings) while watched."""

    IN_MOVED_FROM = 0x40
    IN_MOVED_TO = 0x80
    IN_NONBLOCK = 0o4000
    EVENT = struct.Struct("iIII")  # wd, mask, cookie, len; then the name

    def __init__(self, path):
        folder, self.name = os.path.split(path)
        libc = ctypes.CDLL(None, use_errno=True)
        self.fd = libc.inotify_init1(self.IN_NONBLOCK)
        # The kernel merges an event into the one queued before it when the two
        # are alike but for the cookie: two renames into the file in a row
        # would count once. Each rename's move from its temporary name comes
        # between them.
        if self.fd < 0 or libc.inotify_add_watch(self.fd, folder.encode(),
                                                 self.IN_MOVED_FROM | self.IN_MOVED_TO) < 0:
            raise OSError(ctypes.get_errno(), "inotify on " + folder)
        self.replaced = 0

    def count(self):
        while True:
            try:
                data = os.read(self.fd, 65536)
            except BlockingIOError:
                return self.replaced
            offset = 0
            while offset < len(data):
                _, mask, _, size = self.EVENT.unpack_from(data, offset)
                offset += self.EVENT.size
                name = data[offset:offset + size].rstrip(b"\0").decode()
                offset += size
                if mask & self.IN_MOVED_TO and name == self.name:
                    self.replaced += 1

    def close(self):
        os.close(self.fd)


class SlumbrixTestCase(unittest.TestCase):
    """Each test gets a desktop of its own; `self.desktop` is the one it started last."""

    tray = False

    def setUp(self):
        self.logdir = os.path.join(OUT, "logs", self.id().split(".", 1)[1])
        self.desktop = None

    def tearDown(self):
        if self.desktop:
            self.desktop.close()

    def start(self, settings=None, env=None):
        """A fresh desktop with slumbrix running; `settings` is written first,
        and slumbrix gets `env` beside the desktop's environment."""
        if self.desktop:
            self.desktop.close()
        self.desktop = harness.Desktop(BINARY, self.logdir, tray=self.tray)
        self.desktop.env.update(env or {})
        if settings is not None:
            self.desktop.write_settings(settings)
        self.desktop.start_slumbrix()
        return self.desktop

    def choose_sleep_command(self, text):
        """Chooses an item of the Sleep menu with the keyboard."""
        d = self.desktop
        d.activate(d.main_window)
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

    def assert_idle_stays_low(self, count, why):
        """The X idle time keeps being reset: `count` readings half a second apart."""
        readings = self.idle_readings(count)
        self.assertLess(max(readings), 1200, f"idle time grew {why}: {readings}")

    def assert_idle_grows(self, why):
        time.sleep(3)
        self.assertGreaterEqual(self.desktop.idle_ms(), 2000, f"idle time did not grow {why}")

    def assert_one_idle_inhibitor(self, seconds):
        """Slumbrix holds exactly one idle inhibitor at logind, all the time."""
        wait_until(self.desktop.logind.inhibitors, 3, "an inhibitor at logind")
        samples = []
        for _ in range(int(seconds / 0.3)):
            time.sleep(0.3)
            samples.append(self.desktop.logind.inhibitors())
        for held in samples:
            self.assertEqual(len(held), 1, f"inhibitors held over time: {samples}")
            what, who, _, mode = held[0]
            self.assertEqual((what, who, mode), ("idle", "Slumbrix", "block"))

    def assert_released_about_a_second_after(self, since):
        """The inhibitor goes when its watchdog's second runs out after the
        last pass that kept the machine awake."""
        wait_until(lambda: not self.desktop.logind.inhibitors(), 4, "the inhibitor to be released")
        released = time.time() - since
        self.assertGreaterEqual(released, 0.4, "released before the watchdog could run out")
        self.assertLessEqual(released, 2.8, "released long after the watchdog's second")

    def watch_saves(self):
        """Counts the settings file's rewrites from now on. A rewrite of
        unchanged settings over the file slumbrix last wrote writes nothing; a
        file touched since is written again, so the next save shows."""
        path = self.desktop.settings_path
        if os.path.exists(path):
            os.utime(path, (0, 0))
        writes = FileReplacements(path)
        self.addCleanup(writes.close)
        return writes

    def assert_quits(self, within, failure):
        """Slumbrix ends with status 0 within `within` seconds (else `failure`)."""
        try:
            code = self.desktop.slumbrix.wait(within)
        except subprocess.TimeoutExpired:
            self.fail(failure)
        self.assertEqual(code, 0)

    def assert_sigterm_quits(self, within, why):
        """SIGTERM ends slumbrix with status 0 within `within` seconds."""
        self.desktop.slumbrix.send_signal(signal.SIGTERM)
        self.assert_quits(within, f"slumbrix kept running {why}")

    def assert_quit_saves_once(self, quit, within, failure):
        """Runs `quit`; slumbrix must end with status 0 within `within` s
        (else `failure`), its settings rewritten exactly once on the way."""
        time.sleep(0.5)  # a save on the main window losing the focus is done
        writes = self.watch_saves()
        quit()
        self.assert_quits(within, failure)
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the quit")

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
                if lock:
                    d.start_locker(0.3)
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
                    locked = d.logind.first_time("SetLockedHint")
                    self.assertIsNotNone(locked, "the stand-in locker did not answer")
                    self.assertLessEqual(locked, suspended, "Suspend came before the session was locked")
                    for args in d.logind.calls("LockSession"):
                        self.assertEqual(args, [SESSION_ID])
                else:
                    self.assertEqual(d.logind.lock_calls(), [])

    def test_the_sleep_corner_keeps_its_delay_after_a_flood_of_x_events(self):
        # Another client's burst of 20,000 root property changes, each of
        # which slumbrix hears, must not hold back the pointer's arrival.
        d = self.start()
        time.sleep(1)  # idle passes: slumbrix asks X nothing more until input
        d.flood_root_property(20000)
        # No pass can see the pointer on the corner before it leaves for there;
        # the upper bound counts from when it has arrived.
        leaving = time.time()
        arrived = d.move_pointer(*SLEEP_CORNER)
        suspended = self.wait_for_call("Suspend", 10)
        self.assertGreaterEqual(suspended - leaving, 1.45, "Suspend came before the 1.5 s delay")
        self.assertLessEqual(suspended - arrived, 2.6, "the flood held back the sleep corner")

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

    def test_never_sleep_corner_keeps_the_machine_awake_while_the_pointer_rests_there(self):
        # With screen dimming allowed: one idle inhibitor, released about a
        # second after the pointer leaves.
        d = self.start(settings={"screenDimActive": "true"})
        d.move_pointer(*NEVER_SLEEP_CORNER)
        self.assert_one_idle_inhibitor(3)
        self.assertGreaterEqual(d.idle_ms(), 2500, "user activity reported although dimming is allowed")
        left = d.move_pointer(*AWAY)
        self.assert_released_about_a_second_after(left)
        self.assertEqual(d.logind.calls("Suspend"), [])

        # Without: user activity, so the idle time stays low until the pointer leaves.
        d = self.start()
        d.move_pointer(*NEVER_SLEEP_CORNER)
        self.assert_idle_stays_low(8, "with the pointer on the never-sleep corner")
        self.assertEqual(d.logind.inhibitors(), [])
        d.move_pointer(*AWAY)
        self.assert_idle_grows("after the pointer left the never-sleep corner")


class CornersAtScaleTest(SlumbrixTestCase):
    """The hot corners on a desktop scaled by 2: the corners are the screen's
    own edge pixels, not those of the scaled desktop."""

    SCALE = 2
    # (corner code, its pixel, the way inwards)
    CORNERS = ((1, (0, 0), (1, 1)), (2, (SCREEN_WIDTH - 1, 0), (-1, 1)),
               (3, (SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), (-1, -1)), (4, (0, SCREEN_HEIGHT - 1), (1, -1)))
    # Long enough for a pass to see the pointer (every 0.5 s) and the corner's
    # 1.5 s delay to run out.
    BESIDE_STAY = 2.5

    def test_each_corner_pixel_sleeps_and_the_pixels_beside_it_do_not(self):
        d = self.desktop = harness.Desktop(BINARY, self.logdir)
        d.env["QT_SCALE_FACTOR"] = str(self.SCALE)
        for code, (x, y), (dx, dy) in self.CORNERS:
            with self.subTest(corner=code):
                # The sleep corner chosen; the never-sleep corner cleared.
                if d.slumbrix:
                    d.kill_slumbrix()
                d.write_settings({"SleepSpot": str(code), "NeverSleepSpot": "-1"})
                d.start_slumbrix()
                self.assertEqual(d.geometry(d.main_window)[2], self.SCALE * harness.CONTENT_WIDTH,
                                 "the main window is not drawn at the desktop's scale")
                for beside in ((x + dx, y), (x, y + dy)):
                    there = d.move_pointer(*beside)
                    time.sleep(self.BESIDE_STAY)
                    self.assertIsNone(d.logind.first_time("Suspend", after=there),
                                      f"the pixel {beside} beside corner {code} slept")
                # No pass can see the pointer on the corner before it leaves for there.
                leaving = time.time()
                d.move_pointer(x, y)
                suspended = self.wait_for_call("Suspend", 6, after=leaving)
                self.assertGreaterEqual(suspended - leaving, 1.45, "Suspend came before the 1.5 s delay")
        self.assertEqual(len(d.logind.calls("Suspend")), len(self.CORNERS), d.logind.events())


class SleepNowTest(SlumbrixTestCase):

    def test_sleep_now_suspends_once_the_desktop_is_locked(self):
        # (Lock Desktop, the stand-in locker's delay or None for no locker)
        for lock, locker in ((True, 0.3), (True, None), (False, None)):
            with self.subTest(lock_desktop=lock, locker=locker):
                d = self.start(settings={"screenLockActive": "true" if lock else "false"})
                if locker is not None:
                    d.start_locker(locker)
                pressed = time.time()
                d.key("ctrl+0")
                suspended = self.wait_for_call("Suspend", 6, after=pressed)
                time.sleep(0.5)
                self.assertEqual(d.logind.calls("Suspend"), [[False]])
                # The mock's log times the calls to the millisecond (its call
                # list only to the second).
                requested = d.logind.first_time("Lock", after=pressed)
                reported = d.logind.first_time("SetLockedHint", after=pressed)
                if not lock:
                    self.assertEqual(d.logind.lock_calls(), [])
                    self.assertLess(suspended - pressed, 1.5, "Suspend came late without Lock Desktop")
                    continue
                self.assertEqual(len(d.logind.session_calls("Lock")), 1, d.logind.events())
                if locker is not None:
                    self.assertEqual(d.logind.session_calls("SetLockedHint"), [[True]], "the locker did not answer")
                    self.assertGreaterEqual(suspended, reported, "Suspend came before the session was locked")
                    self.assertLess(suspended - requested, 1.5, "Suspend came long after the session was locked")
                else:
                    self.assertIsNone(reported)
                    self.assertGreaterEqual(suspended - requested, 1.9, "Suspend came before the 2 s wait")
                    self.assertLessEqual(suspended - requested, 3.0, "Suspend came long after the 2 s wait")
                d.assert_running()


    def test_sigterm_during_the_wait_for_the_locker_quits_at_once_and_nothing_sleeps(self):
        d = self.start(settings={"screenLockActive": "true"})
        writes = self.watch_saves()
        pressed = time.time()
        d.key("ctrl+0")
        # No locker answers: the lock waits 2 s for one, unless the quit ends it.
        wait_until(lambda: d.logind.session_calls("Lock"), 3, "the lock request")
        time.sleep(max(0.0, pressed + 0.4 - time.time()))
        self.assert_sigterm_quits(1, "through the wait for the locker after SIGTERM")
        self.assertEqual(d.logind.calls("Suspend"), [], "the machine was put to sleep after the quit")
        self.assertEqual(len(d.logind.session_calls("Lock")), 1)
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the quit")


class KeepAwakeTest(SlumbrixTestCase):

    def test_disable_sleep_keeps_the_idle_time_from_growing(self):
        # "Allow screen dimming" does not change how Disable Sleep keeps awake.
        d = self.start(settings={"screenDimActive": "true"})
        time.sleep(2.5)
        self.assertGreaterEqual(d.idle_ms(), 2000, "the idle time does not grow even before Disable Sleep")
        self.choose_sleep_command("Disable Sleep")
        self.assert_idle_stays_low(8, "while sleep was disabled")
        self.assertEqual(d.logind.inhibitors(), [])
        self.choose_sleep_command("Resume Sleep")
        self.assert_idle_grows("after Resume Sleep")

    def test_disable_sleep_reports_activity_to_the_screen_saver_only_while_it_is_there(self):
        d = self.start()
        # Every call to the screen saver's interface on the session bus, at the
        # bus itself: those to nobody too, which the daemon answers with an error.
        monitor = d.start("screen-saver-monitor", ["dbus-monitor", "--address", d.session_address,
                                                   "type='method_call',interface='org.freedesktop.ScreenSaver'"],
                          stdout=subprocess.PIPE)
        heard = []
        threading.Thread(target=lambda: heard.extend(monitor.stdout), daemon=True).start()

        def calls():
            return sum(b"member=SimulateUserActivity" in line for line in list(heard))

        time.sleep(0.5)  # the monitor is in place
        self.choose_sleep_command("Disable Sleep")
        time.sleep(2.0)  # four passes
        self.assertEqual(calls(), 0, "activity went to a screen saver that is not there")

        # A screen saver comes: the passes report to it.
        logfile = os.path.join(self.logdir, "screen-saver-calls.log")
        saver = d.start("screen-saver", ["/usr/bin/python3", "-m", "dbusmock", "--session", "--logfile", logfile,
                                         SCREEN_SAVER, "/org/freedesktop/ScreenSaver", SCREEN_SAVER],
                        env=dict(d.env, DBUS_SESSION_BUS_ADDRESS=d.session_address))
        bus = dbus.bus.BusConnection(d.session_address)
        self.addCleanup(bus.close)
        wait_until(lambda: bus.name_has_owner(SCREEN_SAVER), 10, "the stand-in screen saver")
        mock = dbus.Interface(bus.get_object(SCREEN_SAVER, "/org/freedesktop/ScreenSaver"), "org.freedesktop.DBus.Mock")
        mock.AddMethod(SCREEN_SAVER, "SimulateUserActivity", "", "", "")
        wait_until(lambda: len(mock.GetMethodCalls("SimulateUserActivity")) >= 2, 5,
                   "activity reported to the screen saver that came")

        # It goes: the reports stop.
        d.stop(saver)
        wait_until(lambda: not bus.name_has_owner(SCREEN_SAVER), 5, "the screen saver gone")
        time.sleep(0.5)
        gone = calls()
        time.sleep(2.0)
        self.assertEqual(calls(), gone, "activity went on to a screen saver that has gone")
        self.choose_sleep_command("Resume Sleep")

    def test_custom_duration_typed_in_its_window_keeps_the_machine_awake(self):
        d = self.start()
        self.choose_sleep_command("Custom...")
        wait_until(self.dialogs, 5, "the custom-duration window")
        d.key("1", "x", "2", "Return")  # the letter is refused; Return presses OK
        wait_until(lambda: not self.dialogs(), 5, "the custom-duration window to close on Return")
        self.assert_idle_stays_low(6, "during the custom suspension")
        d.screenshot(d.main_window, self.screenshot_path("main-window-custom-suspension"))

    def test_screen_dimming_holds_one_idle_inhibitor_for_a_timed_suspension(self):
        d = self.start(settings={"screenDimActive": "true"})
        self.choose_sleep_command("Suspend Sleep for 30 minutes")
        self.assert_one_idle_inhibitor(3)
        # Screen dimming allowed: the program does not report user activity.
        self.assertGreaterEqual(d.idle_ms(), 2500)

        resumed = time.time()
        self.choose_sleep_command("Resume Sleep")
        self.assert_released_about_a_second_after(resumed)

    def test_a_killed_program_leaves_no_inhibitor(self):
        d = self.start(settings={"screenDimActive": "true"})
        self.choose_sleep_command("Suspend Sleep for 1 hour")
        wait_until(d.logind.inhibitors, 3, "an inhibitor at logind")
        killed = time.time()
        d.kill_slumbrix()
        wait_until(lambda: not d.logind.inhibitors(), 2, "the inhibitor to go with the killed program")
        self.assertLess(time.time() - killed, 1.0)


class SuspendedAppsTest(SlumbrixTestCase):
    CLIENT = "E2eKeepAwakeClient"  # no part of it is the main window's class, "Slumbrix"

    def test_a_listed_application_keeps_the_machine_awake_while_it_is_active(self):
        if not TEST_WINDOW:
            self.skipTest("no --test-window helper")
        d = self.start(settings={"screenDimActive": "true"})
        client = d.start_client(TEST_WINDOW, self.CLIENT)
        d.activate(client)
        time.sleep(1.5)
        self.assertEqual(d.logind.inhibitors(), [], "an application kept the machine awake before it was listed")

        # Activating the main window rebuilds the Add menu from the windows
        # the window manager lists, oldest first.
        d.activate(d.main_window)
        listed = d.client_list()
        self.assertEqual(len(listed), 2, f"more windows listed than slumbrix's and the client's: {listed}")
        menu = d.open_menu(*d.content_point(*BEVEL_ADD), button=1)
        _, rows = d.menu_rows(menu, self.screenshot_path("add-menu"))
        self.assertEqual(len(rows), len(listed), f"Add menu rows {rows} for the windows {listed}")
        d.choose_menu_row(menu, rows[listed.index(int(client))])
        wait_until(lambda: menu not in [w for w, _, _ in d.windows()], 5, "the Add menu to close")
        time.sleep(1)
        self.assertEqual(d.logind.inhibitors(), [], "kept awake while slumbrix itself is active")

        # The listed application frontmost: kept awake. The main window's
        # deactivation saves the list.
        d.activate(client)
        self.assert_one_idle_inhibitor(2.5)
        wait_until(lambda: (d.read_settings() or {}).get("suspendedApps") == self.CLIENT + "<|>", 3,
                   "the list in the settings file")
        activated = time.time()
        d.activate(d.main_window)
        self.assert_released_about_a_second_after(activated)
        d.screenshot(d.main_window, self.screenshot_path("main-window-listed-application"))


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

    def test_a_start_removes_the_temporary_files_of_ended_runs_and_nothing_else(self):
        settings = {"SleepSpot": "2", "NeverSleepSpot": "3"}
        d = self.start(settings)
        d.quit_slumbrix()
        # The settings file is a link: rewrites write beside the file it leads to.
        folder = os.path.dirname(d.settings_path)
        elsewhere = os.path.join(d.home, "elsewhere")
        os.makedirs(elsewhere)
        os.rename(d.settings_path, os.path.join(elsewhere, "Slumbrix"))
        os.symlink(os.path.join(elsewhere, "Slumbrix"), d.settings_path)
        first = d.start_slumbrix()

        ended = subprocess.Popen(["true"])
        ended.wait()
        temporary = lambda pid: f".Slumbrix.slumbrix-tmp-{pid}-a1B2c3"
        users = [".Slumbrix.backup", ".Slumbrix.2024v1", ".Slumbrix.a1B2c3"]
        for place in (folder, elsewhere):
            for name in users + [temporary(ended.pid), temporary(first.pid)]:
                with open(os.path.join(place, name), "w") as f:
                    f.write(name)

        # A second run beside the first, where there is no session bus to find it by.
        session = d.env["DBUS_SESSION_BUS_ADDRESS"]
        d.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(d.home, "no-session-bus")
        try:
            second = d.start("slumbrix-second", [BINARY])
        finally:
            d.env["DBUS_SESSION_BUS_ADDRESS"] = session
        wait_until(lambda: d.xdotool("search", "--onlyvisible", "--pid", second.pid, check=False).split(), 20,
                   "the second run's main window")
        self.assertIsNone(first.poll(), "the first run ended")
        # (Either run's own rewrite may have a temporary file there for an instant.)
        for place in (folder, elsewhere):
            here = set(os.listdir(place))
            self.assertNotIn(temporary(ended.pid), here, f"an ended run's leftover stays in {place}")
            self.assertIn(temporary(first.pid), here, f"the running first run's file went from {place}")
            for name in users:
                with open(os.path.join(place, name)) as f:
                    self.assertEqual(f.read(), name, f"the user's {name} in {place}")

        # Once both have ended, the next start removes the first run's files too.
        d.stop(second)
        d.quit_slumbrix()
        d.start_slumbrix()
        for place in (folder, elsewhere):
            here = set(os.listdir(place))
            self.assertNotIn(temporary(first.pid), here, f"the ended first run's leftover stays in {place}")
            self.assertLessEqual(set(users), here, f"a file of the user's went from {place}")
        self.assertTrue(os.path.islink(d.settings_path))


def whole_settings(content):
    """The entries of a settings file written whole, by the file format: records
    of text with each byte moved up by 14 (mod 256), each ended by byte 13,
    alternating name and value. Fails on a file cut short."""
    if not content.endswith(b"\r"):
        raise AssertionError(f"the settings file does not end with a record: {content!r}")
    records = content[:-1].split(b"\r")
    if len(records) % 2:
        raise AssertionError(f"the settings file ends after a name: {content!r}")
    plain = [bytes((b - 14) & 0xFF for b in record).decode() for record in records]
    return dict(zip(plain[0::2], plain[1::2]))


class SettingsKillTest(SlumbrixTestCase):

    KILLS = 200

    def test_kills_at_random_moments_leave_the_settings_whole_and_no_temporary_file(self):
        settings = {"SleepSpot": "2", "NeverSleepSpot": "3", "TimerActive": "false", "suspendedApps": "Mail<|>",
                    "screenDimActive": "false", "screenLockActive": "false", "Kept": "from an earlier version"}
        d = self.start(settings)
        folder = os.path.dirname(d.settings_path)
        # For the whole storm the pointer toggles "Lock Desktop" and goes to
        # and fro over the main window (each start puts the window in the same
        # place), so every run rewrites the file with new content. The clicks
        # fall on the box and on its text by turns, so that no two make a
        # double click.
        box, text = d.content_point(*CHECKBOX_LOCK_SCREEN), d.content_point(80, 449)
        a, b = d.content_point(60, 300), d.content_point(190, 300)
        step = 0.01
        chain = []
        for _ in range(int(90 / (2 * step))):
            for lock, there in ((box, a), (text, b)):
                chain += ["mousemove", *map(str, lock), "mousedown", "1", "mouseup", "1",
                          "mousemove", *map(str, there), "sleep", str(step)]
        pointer = d.start("pointer", ["xdotool", *chain])
        random_delay = random.Random(20240611).uniform
        inside = 0
        known = set(os.listdir(folder))  # left by the kills so far
        for kill in range(self.KILLS):
            time.sleep(random_delay(0.02, 0.45))
            inside += self.stop_inside_a_rewrite(d.slumbrix, folder, known)
            d.kill_slumbrix()
            known = set(os.listdir(folder))
            with open(d.settings_path, "rb") as f:
                content = f.read()
            self.assertEqual(whole_settings(content).keys(), settings.keys(), f"after kill {kill + 1}")
            d.slumbrix = d.start("slumbrix", [d.binary])
        d.kill_slumbrix()
        d.stop(pointer)
        print(f"{inside} of {self.KILLS} kills landed inside a rewrite of the settings file", file=sys.stderr)
        self.assertGreater(inside, 0, "no kill landed inside a rewrite")

        left = sorted(set(os.listdir(folder)) - {"Slumbrix"})
        d.start_slumbrix()
        self.assertEqual(sorted(os.listdir(folder)), ["Slumbrix"], f"left before this start: {left}")
        d.move_pointer(*d.content_point(*LABEL_STATUS))
        d.quit_slumbrix()
        with open(d.settings_path, "rb") as f:
            kept = whole_settings(f.read())
        self.assertIn(kept.pop("screenLockActive"), ("true", "false"))
        self.assertEqual(kept, {k: v for k, v in settings.items() if k != "screenLockActive"})
        self.assertEqual(sorted(os.listdir(folder)), ["Slumbrix"])

    @staticmethod
    def stop_inside_a_rewrite(process, folder, known):
        """Stops the program where it is and tells whether it was rewriting
        the settings file there: a new file of its own open in the settings
        folder (written unnamed until complete), or one named there beside
        the files `known` and not yet renamed into place."""
        process.send_signal(signal.SIGSTOP)
        wait_until(lambda: open(f"/proc/{process.pid}/stat").read().rsplit(")", 1)[1].split()[0] in "TtZ", 5,
                   "the program to stop")
        settings = os.path.join(folder, "Slumbrix")
        writing = False
        for fd in os.listdir(f"/proc/{process.pid}/fd"):
            try:
                target = os.readlink(f"/proc/{process.pid}/fd/{fd}")
            except OSError:
                continue
            writing = writing or (target.startswith(folder + "/") and target != settings)
        return writing or bool(set(os.listdir(folder)) - known - {"Slumbrix"})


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

    def test_sigterms_that_keep_coming_while_it_ends_still_end_it_with_status_0(self):
        # A session's end may signal more than once: the signals after the
        # first come while slumbrix saves and tears down, and change nothing.
        d = self.start()
        writes = self.watch_saves()
        while d.slumbrix.poll() is None:
            d.slumbrix.send_signal(signal.SIGTERM)
            time.sleep(0.0005)
        self.assertEqual(d.slumbrix.returncode, 0)
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the quit")

    def test_sigterm_quits_at_once_while_a_message_box_is_up(self):
        d = self.start()
        d.activate(d.main_window)
        d.key(*HELP_ITEM)
        wait_until(self.dialogs, 5, "the Help message box")
        self.assert_quit_saves_once(lambda: d.slumbrix.send_signal(signal.SIGTERM), 3,
                                    "slumbrix kept running while its message box was up")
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


class SilentBusTest(SlumbrixTestCase):
    """Both buses accept the connection and never answer, as hung daemons do."""

    def start_silent(self):
        self.desktop = harness.Desktop(BINARY, self.logdir, tray=True, silent_buses=True)
        os.makedirs(os.path.dirname(self.desktop.settings_path), mode=0o700)
        return self.desktop

    def test_the_windows_corners_and_keep_awake_work_without_waiting_for_the_buses(self):
        d = self.start_silent()
        launched = d.launch_slumbrix()
        mapped = d.wait_for_main_window()
        self.assertLess(mapped - launched, 1.0, "the main window mapped more than 1 s after the start")
        d.activate(d.main_window)
        # The tray icon docks in the X tray, as on a desktop without a bus.
        wait_until(d.tray_icon, 5, "the tray icon")

        # The sleep corner starts its delay, which then asks logind to
        # suspend: that fails at once, as the system bus has not answered.
        moved = d.move_pointer(*SLEEP_CORNER)
        wait_until(lambda: "logind did not suspend" in d.slumbrix_said(), 4, "the corner's sleep")
        self.assertIn("the system bus has not answered", d.slumbrix_said())
        self.assertLessEqual(time.time() - moved, 3.0, "the corner's sleep came late")
        d.move_pointer(*AWAY)

        self.choose_sleep_command("Disable Sleep")
        self.assert_idle_stays_low(6, "while sleep was disabled")

        notices = [f"the {bus} bus has not answered after" for bus in ("system", "session")]
        for notice in notices:
            wait_until(lambda: notice in d.slumbrix_said(), 5, repr(notice))
        time.sleep(1)
        said = d.slumbrix_said()
        for notice in notices:
            self.assertEqual(said.count(notice), 1, said)
        d.assert_running()
        self.assert_quit_saves_once(lambda: d.slumbrix.send_signal(signal.SIGTERM), 1,
                                    "slumbrix did not end within 1 s of SIGTERM")

    def test_sigterm_before_the_window_maps_quits_and_saves_once(self):
        d = self.start_silent()
        writes = FileReplacements(d.settings_path)
        self.addCleanup(writes.close)
        d.launch_slumbrix()
        # The program asks for the session bus early in its start, long
        # before its window or its application object exists.
        wait_until(d.silent_session.connections, 10, "a connection to the session bus")
        self.assertIsNone(d.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), "the window mapped already")
        d.slumbrix.send_signal(signal.SIGTERM)
        try:
            code = d.slumbrix.wait(2)
        except subprocess.TimeoutExpired:
            self.fail("slumbrix did not end within 2 s of a SIGTERM at its start")
        self.assertEqual(code, 0, d.slumbrix_said())
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the quit")


class ScreenshotTest(SlumbrixTestCase):

    def test_screenshots_of_the_windows_and_menus(self):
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
        d.assert_running()


class DockMenuTest(SlumbrixTestCase):
    """The tray icon's menu stands in for the Dock menu."""
    tray = True

    def open_tray_menu(self, name):
        """Right-clicks the tray icon; returns the menu, its picture (also
        saved as a screenshot) and its rows of text."""
        d = self.desktop
        x, y, width, height = d.geometry(d.tray_icon())
        menu = d.open_menu(x + width // 2, y + height // 2, button=3)
        picture, rows = d.menu_rows(menu, self.screenshot_path(name))
        self.assertEqual(len(rows), len(DOCK_ITEMS), f"rows of text in the tray menu: {rows}")
        return menu, picture, rows

    def choose(self, menu, rows, text):
        self.desktop.choose_menu_row(menu, rows[DOCK_ITEMS.index(text)])
        wait_until(lambda: menu not in [w for w, _, _ in self.desktop.windows()], 5, "the tray menu to close")

    def icon_picture(self, icon, name):
        """Screenshots the tray icon once it is fully drawn (two pictures alike)."""
        path = self.screenshot_path(name)
        pictures = [None]

        def settled():
            time.sleep(0.2)
            self.desktop.screenshot_area(*self.desktop.geometry(icon), path)
            pictures.append(harness.Picture.read(path))
            return pictures[-1] == pictures[-2]

        wait_until(settled, 5, "the tray icon to be drawn")
        return pictures[-1]

    @staticmethod
    def differing_pixels(a, b):
        """(x, y) of each pixel in which two pictures of one size differ clearly
        (by a third of the range in some channel)."""
        return [(i // 3 % a.width, i // 3 // a.width) for i in range(0, len(a.pixels), 3)
                if max(abs(a.pixels[i + c] - b.pixels[i + c]) for c in range(3)) >= 85]

    def test_quit_in_the_tray_menu_quits_and_saves_once(self):
        d = self.start()
        menu, _, rows = self.open_tray_menu("tray-menu-with-quit")
        self.assert_quit_saves_once(lambda: d.choose_menu_row(menu, rows[DOCK_ITEMS.index("Quit")]), 10,
                                    "slumbrix did not quit from its tray menu")
        saved = d.read_settings()
        self.assertEqual((saved.get("SleepSpot"), saved.get("NeverSleepSpot")), ("2", "3"))

    def test_a_second_start_during_the_wait_for_the_locker_shows_the_window_after_the_sleep(self):
        d = self.start(settings={"screenLockActive": "true"})
        main = "^" + harness.MAIN_WINDOW_TITLE + "$"
        d.key("ctrl+w")  # File > Close hides the main window
        wait_until(lambda: not d.find_window(main), 5, "the main window to hide")
        menu, _, rows = self.open_tray_menu("tray-menu-sleep-now")
        chosen = time.time()
        self.choose(menu, rows, "Sleep Now")
        # No locker answers: the lock waits 2 s for one.
        wait_until(lambda: d.logind.session_calls("Lock"), 3, "the lock request")
        second = d.start("slumbrix-second", [BINARY])
        self.assertEqual(second.wait(10), 0)
        wait_until(lambda: d.find_window(main), 6, "the main window to show again")
        shown = time.time()
        suspended = d.logind.first_time("Suspend", after=chosen)
        self.assertIsNotNone(suspended, "the main window came back before the sleep command ran")
        self.assertGreaterEqual(shown, suspended, "the main window came back while the lock waited")
        time.sleep(0.5)
        self.assertEqual(d.logind.calls("Suspend"), [[False]])
        d.assert_running()

    def test_the_sleep_off_badge_reads_on_a_22_px_icon(self):
        d = self.start()
        icon = d.tray_icon()
        self.assertEqual(d.geometry(icon)[2:], (22, 22), "the panel does not give icons of 22 px")
        plain = self.icon_picture(icon, "tray-icon-22px")

        menu, _, rows = self.open_tray_menu("tray-menu-before-disable-sleep")
        self.choose(menu, rows, "Disable Sleep")
        badged = wait_until(lambda: (lambda p: p != plain and p)(self.icon_picture(icon, "tray-icon-22px-sleep-off")),
                            3, "the badge on the tray icon")
        # The sign covers the lower right corner clearly and leaves the rest.
        changed = self.differing_pixels(plain, badged)
        self.assertGreaterEqual(len(changed), 60, f"the badge changes only {len(changed)} pixels of 484")
        self.assertEqual([(x, y) for x, y in changed if x < 8 or y < 8], [],
                         "the badge changed the icon outside its lower right corner")
        # Both pictures side by side, eight times enlarged, for a reader.
        d._run(["convert", self.screenshot_path("tray-icon-22px"), self.screenshot_path("tray-icon-22px-sleep-off"),
                "+append", "-filter", "point", "-resize", "800%",
                self.screenshot_path("tray-icon-22px-plain-and-sleep-off-enlarged")])

        menu, _, rows = self.open_tray_menu("tray-menu-sleep-disabled")
        self.choose(menu, rows, "Resume Sleep")
        wait_until(lambda: self.icon_picture(icon, "tray-icon-22px-resumed") == plain, 3,
                   "the badge to go after Resume Sleep")
        d.assert_running()

    def test_a_suspension_chosen_in_the_tray_menu_keeps_awake_is_marked_and_resumes(self):
        d = self.start(settings={"screenDimActive": "true"})
        menu, unmarked, rows = self.open_tray_menu("tray-menu")
        self.choose(menu, rows, "Suspend Sleep for 1 hour")
        self.assert_one_idle_inhibitor(2)

        # The next opening marks that item, and only it: the pictures differ
        # only between the rows of text around it.
        menu, marked, rows = self.open_tray_menu("tray-menu-suspended-for-1-hour")
        item = DOCK_ITEMS.index("Suspend Sleep for 1 hour")
        changed = marked.differing_rows(unmarked)
        self.assertTrue(changed, "the tray menu looks the same during the suspension")
        above, below = rows[item - 1][1], rows[item + 1][0]  # the texts of its neighbours
        self.assertEqual([y for y in changed if not above < y < below], [],
                         f"rows changed outside the item, whose neighbours' texts end at {above} and begin at {below}")

        resumed = time.time()
        self.choose(menu, rows, "Resume Sleep")
        self.assert_released_about_a_second_after(resumed)
        time.sleep(0.6)  # the pass that stores no mark
        menu, after, _ = self.open_tray_menu("tray-menu-resumed")
        self.assertEqual(after.differing_rows(unmarked), [], "the mark stayed after Resume Sleep")
        d.key("Escape")
        d.assert_running()


def main(module=None):
    """Runs the tests of `module` (by default this file's), or those named."""
    global BINARY, OUT, TEST_WINDOW
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--test-window")
    parser.add_argument("tests", nargs="*")
    args = parser.parse_args()
    BINARY = os.path.abspath(args.binary)
    OUT = os.path.abspath(args.out)
    TEST_WINDOW = args.test_window and os.path.abspath(args.test_window)
    # A kill of the harness (a test timeout) ends the processes through
    # PR_SET_PDEATHSIG; SIGTERM and SIGINT unwind through the tests' cleanup.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    loader = unittest.TestLoader()
    module = module or sys.modules[__name__]
    suite = loader.loadTestsFromNames(args.tests, module) if args.tests else loader.loadTestsFromModule(module)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    # A test whose subtests failed counts once.
    failed = len({getattr(test, "test_case", test).id() for test, _ in result.failures + result.errors})
    passed = result.testsRun - failed - len(result.skipped)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 and result.testsRun > 0 else 1


class DarkStyleTest(SlumbrixTestCase):
    """The windows under a dark desktop style (Adwaita-Dark from adwaita-qt6),
    and the keyboard in them."""

    STYLE = "Adwaita-Dark"
    ACTIVE_RADIO = (35 + 10, 28 + 10)  # "Enabled", on from the start
    STATUS_LABEL_BOX = (33, 246, 73, 20)  # "Sleep Now" under the sleep corners: left, top, width, height
    NEVER_SLEEP_CLEAR_BOX = (151, 212, 60, 22)
    ABOUT_HEIGHT = 325  # the About window's content; its menu bar sits above
    ABOUT_TITLE_BOX = (15, 168, 209, 20)  # "Slumbrix"
    ABOUT_LINK_BOX = (77, 212, 155, 12)  # the home-page link, blue on purpose

    def start_dark(self):
        self.desktop = harness.Desktop(BINARY, self.logdir)
        self.desktop.env["QT_STYLE_OVERRIDE"] = self.STYLE
        self.desktop.start_slumbrix()
        return self.desktop

    @staticmethod
    def lightness(picture):
        """The brightest channel of each pixel of a picture."""
        return [max(picture.pixels[i:i + 3]) for i in range(0, len(picture.pixels), 3)]

    def assert_light_text_on_dark(self, picture, what):
        values = sorted(self.lightness(picture))
        background = values[len(values) // 2]  # most of a label's box is background
        self.assertLess(background, 90, f"{what}: the background is not dark ({background}); is adwaita-qt6 installed?")
        light = [v for v in values if v >= background + 120]
        self.assertGreaterEqual(len(light), 20, f"{what}: no text much lighter than the background {background}")

    def box_picture(self, origin, box, name):
        x, y = origin
        left, top, width, height = box
        return harness.Picture.read(self.desktop.screenshot_area(x + left, y + top, width, height,
                                                                 self.screenshot_path(name)))

    def test_labels_are_readable_and_escape_closes_only_the_about_window(self):
        d = self.start_dark()  # the pointer rests off the window
        d.screenshot(d.main_window, self.screenshot_path("dark-main-window"))
        label = self.box_picture(d.content_point(0, 0), self.STATUS_LABEL_BOX, "dark-sleep-now-label")
        self.assert_light_text_on_dark(label, '"Sleep Now"')

        # About window: Edit > About Slumbrix.
        d.key("alt+e", "Down", "Return")
        about = wait_until(lambda: d.find_window("^About Slumbrix$"), 5, "the About window")
        time.sleep(0.5)
        d.screenshot(about, self.screenshot_path("dark-about-window"))
        x, y, _, height = d.geometry(about)
        content = (x, y + height - self.ABOUT_HEIGHT)
        title = self.box_picture(content, self.ABOUT_TITLE_BOX, "dark-about-title")
        self.assert_light_text_on_dark(title, 'the About window\'s "Slumbrix"')
        link = self.box_picture(content, self.ABOUT_LINK_BOX, "dark-about-link")
        blue = [i for i in range(0, len(link.pixels), 3)
                if link.pixels[i + 2] > 120 and link.pixels[i + 2] > link.pixels[i] + 60]
        self.assertGreaterEqual(len(blue), 10, "the link lost its own blue")

        d.key("Escape")
        wait_until(lambda: not d.find_window("^About Slumbrix$"), 5, "Escape to close the About window")
        d.activate(d.main_window)
        d.key("Escape")
        time.sleep(0.5)
        self.assertIsNotNone(d.find_window("^" + harness.MAIN_WINDOW_TITLE + "$"), "Escape hid the main window")
        d.assert_running()

    def test_shift_tab_and_space_press_a_bevel_button(self):
        d = self.start_dark()
        d.click_content(*self.ACTIVE_RADIO)  # the focus on "Enabled"; it stays on
        unfocused = self.box_picture(d.content_point(0, 0), self.NEVER_SLEEP_CLEAR_BOX, "dark-clear-unfocused")
        # Before "Enabled" in the tab order comes the never-sleep corners' Clear.
        d.key("shift+Tab")
        time.sleep(0.3)
        focused = self.box_picture(d.content_point(0, 0), self.NEVER_SLEEP_CLEAR_BOX, "dark-clear-focused")
        # A focus mark one can see: more than a faint change of shade.
        marked = [i for i in range(0, len(focused.pixels), 3)
                  if max(abs(a - b) for a, b in zip(focused.pixels[i:i + 3], unfocused.pixels[i:i + 3])) >= 40]
        self.assertGreaterEqual(len(marked), 30, "the focused Clear button shows no visible focus mark")
        d.key("space")
        d.move_pointer(*d.content_point(*LABEL_STATUS))  # a move over the window saves
        wait_until(lambda: (d.read_settings() or {}).get("NeverSleepSpot") == "-1", 3,
                   "Clear to have emptied the never-sleep corner")
        self.assertEqual(d.read_settings().get("SleepSpot"), "2", "the other corner changed too")
        d.screenshot(d.main_window, self.screenshot_path("dark-main-window-never-sleep-cleared"))
        d.assert_running()


if __name__ == "__main__":
    sys.exit(main())
