"""End-to-end tests of Sleep Now's wait for the screen locker: with "Lock
Desktop" on and no locker, the lock waits 2 s before the sleep. Meanwhile the
user's keys, clicks and menus act: a quit by any way ends the wait and nothing
sleeps, a further sleep request is ignored, and a window opened meanwhile
works.

Run as test_slumbrix.py is run.
"""

import os
import re
import signal
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_slumbrix as e2e  # noqa: E402
from harness import SCREEN_WIDTH, wait_until  # noqa: E402
from test_slumbrix import SlumbrixTestCase  # noqa: E402

LOCK_ON = {"screenLockActive": "true"}
DBUSMENU = "com.canonical.dbusmenu"
SLEEP_CORNER = (SCREEN_WIDTH - 1, 0)  # the default sleep corner
# The second request comes this long after Ctrl+0, well inside the lock's 2 s wait.
IN_THE_WAIT = 0.4


class SleepNowWaitCase(SlumbrixTestCase):
    """Helpers: Sleep Now with the lock waiting, and menus clicked in a hurry."""
    tray = True  # trayer's X tray (XEmbed)

    def start_with_status_notifier_host(self, settings):
        """As start(), on a desktop whose tray is a StatusNotifier tray (a
        stand-in on the session bus) instead of an X tray."""
        if self.desktop:
            self.desktop.close()
        d = self.desktop = harness.Desktop(e2e.BINARY, self.logdir)
        d.write_settings(settings)
        d.start_status_tray()
        d.start_slumbrix()
        return d

    def status_notifier_menu_item(self, text):
        """Returns a function that does what a panel does when its user picks
        `text` in the StatusNotifier item's menu: it tells the item the menu
        is about to show, reads the menu and sends the item's click."""
        d = self.desktop
        registration = wait_until(lambda: (d.status_registrations() or [None])[0], 10,
                                  "the tray icon to register with the StatusNotifier tray")
        item = d.status_item(registration)
        menu_path = item.Get("org.kde.StatusNotifierItem", "Menu", dbus_interface=dbus.PROPERTIES_IFACE)
        menu = dbus.Interface(d.status_item({"service": registration["service"], "path": menu_path}), DBUSMENU)

        def choose():
            menu.AboutToShow(0)
            _, (_, _, children) = menu.GetLayout(0, -1, [])
            ids = [int(child[0]) for child in children if str(child[1].get("label", "")) == text]
            self.assertEqual(len(ids), 1, f"items called {text!r} in the StatusNotifier menu")
            menu.Event(ids[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(int(time.time())))
        return choose

    def press_sleep_now(self):
        """Ctrl+0 on the main window; returns once the lock was asked for, at
        the moment 0.4 s after the press."""
        d = self.desktop
        d.activate(d.main_window)
        pressed = time.time()
        d.key("ctrl+0")
        wait_until(lambda: d.logind.session_calls("Lock"), 3, "the lock request")
        time.sleep(max(0.0, pressed + IN_THE_WAIT - time.time()))
        return pressed

    def rehearse_menu(self, open_menu, row_index, name, closing=("Escape",)):
        """Opens a menu once to find where its row `row_index` lies, closes it,
        and returns a function that opens it again and clicks that row at once:
        no time goes on reading the menu during the wait."""
        d = self.desktop
        menu = open_menu()
        _, rows = d.menu_rows(menu, self.screenshot_path(name))
        top, bottom = rows[row_index]
        d.key(*closing)
        wait_until(lambda: menu not in [w for w, _, _ in d.windows()], 5, "the menu to close")
        # Off the menu's title or icon: a click there again starts with a move.
        d.move_pointer(*harness.REST_POINT)
        time.sleep(0.3)

        def choose():
            again = open_menu()
            x, y, width, _ = d.geometry(again)
            d.xdotool("mousemove", "--sync", x + width // 2, y + (top + bottom) // 2, "click", 1)
            if d.slumbrix.poll() is None:
                wait_until(lambda: again not in [w for w, _, _ in d.windows()], 5, "the menu to close")
        return choose

    def open_sleep_menu(self):
        """Opens the Sleep menu with its keys."""
        d = self.desktop
        before = {w for w, _, _ in d.windows()}
        d.activate(d.main_window)
        d.key(*e2e.SLEEP_MENU)
        time.sleep(0.3)  # the File and Edit menus it passed have closed
        return wait_until(lambda: [w for w, _, _ in d.windows() if w not in before], 5, "the Sleep menu")[0]

    def open_tray_menu(self):
        """Right-clicks the X tray's icon."""
        d = self.desktop
        x, y, width, height = d.geometry(d.tray_icon())
        return d.open_menu(x + width // 2, y + height // 2, button=3)

    def click_close_box(self, wid):
        """Clicks the close button at the right end of openbox's title bar."""
        d = self.desktop
        x, y, width, _ = d.geometry(wid)
        extents = d._run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"])
        _, right, top, _ = map(int, re.search(r"= (\d+), (\d+), (\d+), (\d+)", extents).groups())
        d.xdotool("mousemove", "--sync", x + width + right - 10, y - top // 2, "click", 1)

    def rehearse_file_quit(self):
        # "Quit" is File's first item. Once a menu opened by a click has closed
        # on Escape, the menu bar keeps the keyboard until a second Escape.
        return self.rehearse_menu(self.desktop.open_file_menu, 0, "file-menu", closing=("Escape", "Escape"))

    def rehearse_tray(self, text):
        return self.rehearse_menu(self.open_tray_menu, e2e.DOCK_ITEMS.index(text), "tray-menu-rehearsed")

    def rehearse_sleep_menu(self, text):
        # Opened by its keys, the menu shows its first item highlighted, a row
        # that reads as no text: count the rows from the end.
        from_end = e2e.SLEEP_ITEMS.index(text) - len(e2e.SLEEP_ITEMS)
        return self.rehearse_menu(self.open_sleep_menu, from_end, "sleep-menu-rehearsed",
                                  closing=("Escape", "Escape"))


class QuitDuringTheWaitTest(SleepNowWaitCase):

    def test_every_quit_ends_the_wait_at_once_saves_once_and_nothing_sleeps(self):
        def key_quit(d):
            return lambda: d.key("ctrl+q")

        def signal_quit(number):
            return lambda d: lambda: d.slumbrix.send_signal(number)

        # (how the desktop starts, how the quit is made ready)
        x_tray = self.start
        quits = {
            "Ctrl+Q": (x_tray, key_quit),
            "File > Quit": (x_tray, lambda d: self.rehearse_file_quit()),
            "the X tray's Quit": (x_tray, lambda d: self.rehearse_tray("Quit")),
            "the StatusNotifier tray's Quit": (self.start_with_status_notifier_host,
                                               lambda d: self.status_notifier_menu_item("Quit")),
            "SIGTERM": (x_tray, signal_quit(signal.SIGTERM)),
            "SIGINT": (x_tray, signal_quit(signal.SIGINT)),
        }
        for name, (start, prepare) in quits.items():
            with self.subTest(quit=name):
                d = start(settings=LOCK_ON)
                quit = prepare(d)
                time.sleep(0.5)  # a save on the main window losing the focus is done
                writes = self.watch_saves()
                self.press_sleep_now()
                quit()
                self.assert_quits(1, f"slumbrix kept running for a second after {name} during the wait")
                self.assertEqual(d.logind.calls("Suspend"), [], f"the machine was put to sleep after {name}")
                self.assertEqual(len(d.logind.session_calls("Lock")), 1)
                self.assertEqual(writes.count(), 1, f"the settings were not saved exactly once at {name}")


class OneSleepTest(SleepNowWaitCase):

    def test_a_sleep_request_during_the_wait_is_ignored_and_one_after_it_sleeps(self):
        def second_key(d):
            return lambda: d.key("ctrl+0")

        def corner(d):
            # The pointer arrives on the sleep corner and a pass sees it before
            # Ctrl+0: the corner's 1.5 s delay runs out inside the 2 s wait.
            d.move_pointer(*SLEEP_CORNER)
            time.sleep(0.6)
            return lambda: None

        # (how the desktop starts, how the request is made ready)
        x_tray = self.start
        ways = {
            "Ctrl+0": (x_tray, second_key),
            "the Sleep menu's Sleep Now": (x_tray, lambda d: self.rehearse_sleep_menu("Sleep Now")),
            "the X tray's Sleep Now": (x_tray, lambda d: self.rehearse_tray("Sleep Now")),
            "the StatusNotifier tray's Sleep Now": (self.start_with_status_notifier_host,
                                                    lambda d: self.status_notifier_menu_item("Sleep Now")),
            "the sleep corner": (x_tray, corner),
        }
        for name, (start, prepare) in ways.items():
            with self.subTest(way=name):
                d = start(settings=LOCK_ON)
                request = prepare(d)
                pressed = self.press_sleep_now()
                request()
                self.wait_for_call("Suspend", 4, after=pressed)
                time.sleep(3)  # what waited behind the sleep has run
                self.assertEqual(len(d.logind.session_calls("Lock")), 1, f"{name} locked again: {d.logind.events()}")
                self.assertEqual(d.logind.calls("Suspend"), [[False]], f"{name} slept again")
                d.assert_running()
                # Once that sleep is over, Sleep Now sleeps again.
                d.move_pointer(*harness.REST_POINT)
                time.sleep(0.6)
                again = time.time()
                d.activate(d.main_window)
                d.key("ctrl+0")
                self.wait_for_call("Suspend", 5, after=again)
                self.assertEqual(len(d.logind.session_calls("Lock")), 2)
                d.assert_running()


class WindowsDuringTheWaitTest(SleepNowWaitCase):

    def test_a_window_opened_during_the_wait_works_and_one_sleep_follows(self):
        def by_title(title):
            # (The tray icon's window is called "Slumbrix" too.)
            return lambda: ([w for w, t, g in self.desktop.windows() if t == title and g[2] >= 64] or [None])[0]

        # (window, what opens it (made ready before the wait), how it is found,
        # whether it holds the sleep back while it is up, how it closes)
        windows = [
            ("the Help message box", lambda d: lambda: d.key(*e2e.HELP_ITEM), by_title("Slumbrix"), True, "Return"),
            ("the custom-duration window", lambda d: self.rehearse_sleep_menu("Custom..."),
             lambda: (self.dialogs() or [None])[0], True, "Escape"),
            ("the About window", lambda d: lambda: d.key("alt+e", "Down", "Return"), by_title("About Slumbrix"),
             False, "ctrl+w"),
        ]
        for name, prepare, find, modal, close in windows:
            with self.subTest(window=name):
                d = self.start(settings=LOCK_ON)
                show = prepare(d)
                pressed = self.press_sleep_now()
                show()
                window = wait_until(find, 3, name)
                self.assertIsNone(d.logind.first_time("Suspend", after=pressed),
                                  f"{name} came up only after the sleep")
                time.sleep(max(0.0, pressed + 3.0 - time.time()))  # the 2 s wait is over
                if modal:
                    # The sleep waits for the window that waits for an answer.
                    self.assertEqual(d.logind.calls("Suspend"), [], f"the machine slept under {name}")
                else:
                    self.assertEqual(d.logind.calls("Suspend"), [[False]], f"the machine did not sleep under {name}")
                d.activate(window)
                closed = time.time()
                d.key(close)
                wait_until(lambda: not find(), 5, f"{name} to close")
                suspended = self.wait_for_call("Suspend", 2, after=pressed)
                if modal:
                    self.assertLess(suspended - closed, 1.0, f"the sleep did not follow {name} closing")
                time.sleep(1)
                self.assertEqual(d.logind.calls("Suspend"), [[False]])
                self.assertEqual(len(d.logind.session_calls("Lock")), 1)
                d.assert_running()

    def test_the_close_box_during_the_wait_hides_the_main_window_and_one_sleep_follows(self):
        d = self.start(settings=LOCK_ON)
        main = "^" + harness.MAIN_WINDOW_TITLE + "$"
        pressed = self.press_sleep_now()
        self.click_close_box(d.main_window)
        wait_until(lambda: not d.find_window(main), 3, "the main window to hide")
        self.assertIsNone(d.logind.first_time("Suspend", after=pressed), "the window hid only after the sleep")
        self.wait_for_call("Suspend", 3, after=pressed)
        time.sleep(1)
        self.assertEqual(d.logind.calls("Suspend"), [[False]])
        self.assertIsNone(d.find_window(main), "the main window came back")
        d.assert_running()

    def test_a_quit_while_a_window_opened_during_the_wait_is_up_ends_everything(self):
        d = self.start(settings=LOCK_ON)
        choose = self.rehearse_sleep_menu("Custom...")
        time.sleep(0.5)
        writes = self.watch_saves()
        self.press_sleep_now()
        choose()
        wait_until(self.dialogs, 3, "the custom-duration window")
        d.slumbrix.send_signal(signal.SIGTERM)
        self.assert_quits(1, "slumbrix kept running for a second after SIGTERM")
        self.assertEqual(d.logind.calls("Suspend"), [], "the machine was put to sleep after the quit")
        self.assertEqual(writes.count(), 1, "the settings were not saved exactly once at the quit")


if __name__ == "__main__":
    sys.exit(e2e.main(sys.modules[__name__]))
