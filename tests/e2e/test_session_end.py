"""End-to-end tests of how slumbrix ends: a change made in its window is on
disk however the session ends (its X server gone, SIGTERM, SIGHUP), and a quit
ends the process even while a bus connect hangs.

Run as test_slumbrix.py is run (same arguments)."""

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

SETTINGS = {"SleepSpot": "2", "NeverSleepSpot": "3", "TimerActive": "false", "suspendedApps": "Mail<|>",
            "screenDimActive": "false", "screenLockActive": "false", "Kept": "from an earlier version"}
# The session bus held back past the start's wait (so Qt's own users go on
# without it), then put through for the program's check of it alone: Qt's
# own connect after that check is held unanswered, and Qt's one D-Bus thread
# waits in it for good.
PARKING_DELAY = 0.6


class SessionEndCase(SlumbrixTestCase):

    def turn_lock_desktop_on(self):
        """Clicks "Lock Desktop" with the pointer resting on it, and returns
        once the box is drawn checked: the program has taken the click. The
        move onto the box saved the settings, "Lock Desktop" still off, and
        nothing has saved them since."""
        d = self.desktop
        x, y = d.content_point(*e2e.CHECKBOX_LOCK_SCREEN)
        d.move_pointer(x, y)
        time.sleep(0.5)  # the hover is drawn and the move's save is done
        area = (x - 9, y - 10, 18, 20)
        path = self.screenshot_path("lock-desktop-" + self.id().rsplit(".", 1)[1])
        before = harness.Picture.read(d.screenshot_area(*area, path))
        self.assertEqual(whole(d).get("screenLockActive"), "false", "Lock Desktop was on in the file before the click")
        writes = self.watch_saves()
        d.xdotool("click", 1)
        pictures = [before]

        def drawn_checked():
            pictures.append(harness.Picture.read(d.screenshot_area(*area, path)))
            return pictures[-1] == pictures[-2] and pictures[-1] != before

        wait_until(drawn_checked, 5, "Lock Desktop drawn checked", interval=0.1)
        self.assertEqual(writes.count(), 0, "the click saved the settings")
        return writes

    def assert_saved_whole_with_lock_desktop_on(self, writes):
        d = self.desktop
        self.assertEqual(whole(d), dict(SETTINGS, screenLockActive="true"))
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the end")
        folder = os.path.dirname(d.settings_path)
        self.assertEqual(sorted(os.listdir(folder)), ["Slumbrix"], "a temporary file was left")

    def wait_for_end(self, within):
        try:
            return self.desktop.slumbrix.wait(within)
        except subprocess.TimeoutExpired:
            self.fail(f"slumbrix kept running {within} s after the session ended")


class SessionEndTest(SessionEndCase):

    def test_a_change_is_saved_when_the_x_server_ends(self):
        # A logout under xinit ends the X server with SIGTERM; a crash is as
        # sudden as SIGKILL. Qt's warnings switched off change nothing.
        quiet = {"QT_LOGGING_RULES": "default.warning=false"}
        for how, env in ((signal.SIGTERM, {}), (signal.SIGKILL, {}), (signal.SIGTERM, quiet)):
            with self.subTest(x_server_ends_by=how.name, env=env):
                d = self.start(settings=SETTINGS, env=env)
                writes = self.turn_lock_desktop_on()
                d.end_x_server(how)
                code = self.wait_for_end(5)
                self.assert_saved_whole_with_lock_desktop_on(writes)
                # The loss of the display ended it: not status 0.
                said = d.slumbrix_said()
                self.assertEqual(code, 1, said)
                self.assertIn("slumbrix: the X display has gone: Slumbrix quits", said)
                self.assertEqual("The X11 connection broke" in said, not env, said)

    def test_a_change_is_saved_when_the_x_server_ends_while_sleep_now_waits_for_the_locker(self):
        d = self.start(settings=SETTINGS)
        d.start_locker(30)  # reports the lock long after this test
        writes = self.turn_lock_desktop_on()
        d.key("ctrl+0")  # Sleep Now: with Lock Desktop on, it locks first and waits
        wait_until(d.logind.lock_calls, 5, "the lock at the logind mock")
        d.end_x_server()
        code = self.wait_for_end(5)
        self.assert_saved_whole_with_lock_desktop_on(writes)
        self.assertEqual(code, 1, d.slumbrix_said())
        self.assertEqual(d.logind.calls("Suspend"), [], "the machine was put to sleep")

    def test_a_change_is_saved_when_sigterm_or_sighup_ends_the_session(self):
        # SIGTERM from the session's end, SIGHUP from the terminal it ran in closing.
        for how in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=how.name):
                # Started as from a terminal, not under nohup (where a hangup
                # is ignored from the start and stays so), whatever this run is under.
                heard = signal.signal(signal.SIGHUP, signal.SIG_DFL)
                try:
                    d = self.start(settings=SETTINGS)
                finally:
                    signal.signal(signal.SIGHUP, heard)
                writes = self.turn_lock_desktop_on()
                d.slumbrix.send_signal(how)
                self.assertEqual(self.wait_for_end(3), 0, d.slumbrix_said())
                self.assert_saved_whole_with_lock_desktop_on(writes)


class QuitWhileABusHangsTest(SessionEndCase):

    def start_parked(self, settings):
        """Slumbrix with Qt's D-Bus thread held in its connect to the session
        bus, which answered the program's own check of it."""
        if self.desktop:
            self.desktop.close()
        self.desktop = d = harness.Desktop(e2e.BINARY, self.logdir, session_delay=PARKING_DELAY,
                                           session_put_through=1)
        d.write_settings(settings)
        d.start_slumbrix()
        wait_until(lambda: len(d.delayed_session.answers()) == 1 and d.delayed_session.accepted() >= 2, 10,
                   "Qt's connect held after the check of the session bus")
        time.sleep(0.5)  # a save on the main window losing the focus is done
        return d

    def test_a_quit_ends_the_process_soon_after_the_save_while_a_bus_connect_hangs(self):
        quits = {"the Quit item": lambda d: d.key("ctrl+q"),
                 "SIGTERM": lambda d: d.slumbrix.send_signal(signal.SIGTERM)}
        for name, quit in quits.items():
            with self.subTest(quit=name):
                d = self.start_parked(SETTINGS)
                writes = self.watch_saves()
                quit(d)
                self.assert_ends_soon_after_one_save(writes)
                self.assertEqual(whole(d), SETTINGS)

    def test_sleep_now_with_lock_desktop_keeps_the_window_answering_while_qts_dbus_thread_is_held(self):
        # The lock's wait and everything that follows a bus do so without the
        # UI thread ever waiting for Qt's D-Bus thread.
        d = self.start_parked(SETTINGS)
        writes = self.turn_lock_desktop_on()
        x, y, width, height = d.geometry(d.main_window)
        path = self.screenshot_path("parked-sleep-now")
        before = harness.Picture.read(d.screenshot_area(x, y, width, height, path))
        d.key("ctrl+0")  # Sleep Now: with Lock Desktop on, it locks first
        time.sleep(0.3)
        d.key("Tab")  # the focus moves on, drawn at once by a window that answers
        wait_until(lambda: harness.Picture.read(d.screenshot_area(x, y, width, height, path)) != before, 2,
                   "the window drawing the key pressed after Sleep Now", interval=0.1)
        d.key("ctrl+q")
        self.assert_ends_soon_after_one_save(writes)
        self.assert_saved_whole_with_lock_desktop_on(writes)

    def assert_ends_soon_after_one_save(self, writes):
        d = self.desktop
        saved = wait_until(lambda: writes.count() and time.monotonic(), 5, "the save at the quit", interval=0.01)
        try:
            code = d.slumbrix.wait(2.5)
        except subprocess.TimeoutExpired:
            self.fail("slumbrix kept running 2.5 s after its save at the quit")
        ended = time.monotonic()
        self.assertEqual(code, 0, d.slumbrix_said())
        self.assertLessEqual(ended - saved, 2.0, "slumbrix ended more than 2 s after its save")
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the quit")


def whole(desktop):
    with open(desktop.settings_path, "rb") as f:
        return e2e.whole_settings(f.read())


if __name__ == "__main__":
    sys.exit(e2e.main(sys.modules[__name__]))
