"""End-to-end tests of the tray icon on trays of both kinds, and of the
session bus as Qt's own users meet it: the desktop-portal theme, a tray that
starts late or restarts, a session bus that answers late.

Run as test_slumbrix.py is (same arguments); the StatusNotifier tray is
stand_in_status_tray.py, the X tray trayer.
"""

import os
import re
import signal
import subprocess
import sys
import time

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_slumbrix as e2e  # noqa: E402
from harness import wait_until  # noqa: E402
from test_slumbrix import DOCK_ITEMS, SlumbrixTestCase  # noqa: E402

ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
PORTAL_THEME = {"QT_QPA_PLATFORMTHEME": "xdgdesktopportal"}


class StatusTrayCase(SlumbrixTestCase):
    """Helpers for the program's StatusNotifier item, as a host sees it."""

    def desktop_with(self, **kwargs):
        if self.desktop:
            self.desktop.close()
        self.desktop = harness.Desktop(e2e.BINARY, self.logdir, **kwargs)
        return self.desktop

    def wait_for_registration(self, count, timeout):
        """The `count`th registration with a StatusNotifier tray."""
        return wait_until(lambda: (lambda r: len(r) >= count and r[count - 1])(self.desktop.status_registrations()),
                          timeout, f"registration {count} with the StatusNotifier tray")

    def item_property(self, registration, name):
        item = self.desktop.status_item(registration)
        return item.Get(ITEM_IFACE, name, dbus_interface=PROPERTIES)

    def menu_proxy(self, registration):
        """The item's menu, as a host reaches it."""
        menu_path = str(self.item_property(registration, "Menu"))
        return self.desktop.status_item({"service": registration["service"], "path": menu_path})

    @staticmethod
    def layout(menu):
        """The menu's layout as a host reads it: (revision, [(id, properties)] of the entries)."""
        revision, (_, _, children) = menu.GetLayout(0, -1, dbus.Array([], signature="s"), dbus_interface=MENU_IFACE,
                                                    timeout=3)
        return int(revision), [(int(child[0]), dict(child[1])) for child in children]

    def menu(self, registration):
        """The item's menu as a host opens it: AboutToShow, then the layout;
        returns [(id, properties)] of the entries."""
        menu = self.menu_proxy(registration)
        menu.AboutToShow(0, dbus_interface=MENU_IFACE, timeout=3)
        return menu, self.layout(menu)[1]

    @staticmethod
    def texts(entries):
        return [str(p["label"]) for _, p in entries if p.get("type") != "separator"]

    def choose(self, registration, text):
        menu, entries = self.menu(registration)
        chosen = [i for i, p in entries if p.get("label") == text]
        self.assertEqual(len(chosen), 1, f"{text!r} in the tray menu: {entries}")
        menu.Event(chosen[0], "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0), dbus_interface=MENU_IFACE)


class StatusNotifierTrayTest(StatusTrayCase):

    def test_a_status_tray_that_starts_later_gets_the_icon_and_again_after_it_restarts(self):
        d = self.desktop_with()
        d.start_slumbrix()
        time.sleep(2.5)  # the panel comes about 4 s after the program
        d.start_status_tray("status-tray-1")
        started = time.monotonic()
        first = self.wait_for_registration(1, 8)
        self.assertLess(first["time"] - started, 2.0, "the icon came late to the tray")
        self.assertEqual(str(self.item_property(first, "Title")), "Slumbrix")
        sizes = sorted((int(w), int(h)) for w, h, _ in self.item_property(first, "IconPixmap"))
        self.assertIn((22, 22), sizes)
        for w, h, data in self.item_property(first, "IconPixmap"):
            self.assertEqual(len(data), w * h * 4)

        tray = [p for n, p in d.processes if n == "status-tray-1"][0]
        d.stop(tray)
        time.sleep(1)
        d.start_status_tray("status-tray-2")
        restarted = time.monotonic()
        second = self.wait_for_registration(2, 8)
        self.assertLess(second["time"] - restarted, 2.0, "the icon came late to the restarted tray")
        self.assertEqual(self.texts(self.menu(second)[1]), DOCK_ITEMS)
        d.assert_running()

    def test_the_menu_badge_and_click_work_through_the_status_tray(self):
        d = self.desktop_with()
        d.start_status_tray()
        d.start_slumbrix()
        item = self.wait_for_registration(1, 5)
        self.assertEqual(self.texts(self.menu(item)[1]), DOCK_ITEMS)
        plain_icon = list(self.item_property(item, "IconPixmap"))
        self.assertNotIn("Sleep Off", str(self.item_property(item, "ToolTip")[2]))

        self.choose(item, "Disable Sleep")
        wait_until(lambda: "Sleep Off" in str(self.item_property(item, "ToolTip")[2]), 3,
                   "the badge's words in the tooltip")
        self.assertNotEqual(list(self.item_property(item, "IconPixmap")), plain_icon, "the icon shows no badge")
        # The menu is built anew when it opens: the chosen state is marked.
        marked = [str(p["label"]) for _, p in self.menu(item)[1] if p.get("toggle-state") == 1]
        self.assertEqual(marked, ["Disable Sleep"])

        # A click on the icon shows the hidden main window.
        main = "^" + harness.MAIN_WINDOW_TITLE + "$"
        d.key("ctrl+w")
        wait_until(lambda: not d.find_window(main), 5, "the main window to hide")
        d.status_item(item).Activate(0, 0, dbus_interface=ITEM_IFACE)
        wait_until(lambda: d.find_window(main), 5, "the main window after a click on the icon")

        self.assert_quit_saves_once(lambda: self.choose(item, "Quit"), 10,
                                    "slumbrix did not quit from the status tray's menu")

    def test_while_sleep_now_waits_the_status_trays_commands_are_dropped_and_its_quit_acts(self):
        d = self.desktop_with()
        d.write_settings({"screenLockActive": "true"})
        d.start_status_tray()
        d.start_slumbrix()
        item = self.wait_for_registration(1, 5)
        # No locker answers: each lock waits 2 s for one.
        self.choose(item, "Sleep Now")
        wait_until(lambda: d.logind.session_calls("Lock"), 3, "the lock request")
        self.choose(item, "Disable Sleep")
        wait_until(lambda: d.logind.calls("Suspend"), 4, "the sleep after the wait")
        time.sleep(1.5)  # passes that would show a suspension
        self.assertNotIn("Sleep Off", str(self.item_property(item, "ToolTip")[2]), "a command ran during the wait")
        self.assertEqual([p.get("toggle-state") for _, p in self.menu(item)[1] if p.get("label") == "Disable Sleep"],
                         [0])

        locks = len(d.logind.session_calls("Lock"))
        self.choose(item, "Sleep Now")
        wait_until(lambda: len(d.logind.session_calls("Lock")) > locks, 3, "the second lock request")
        self.assert_quit_saves_once(lambda: self.choose(item, "Quit"), 1.5,
                                    "the status tray's Quit did not end the wait for the locker")
        self.assertEqual(len(d.logind.calls("Suspend")), 1, "the machine was put to sleep after the quit")

    def test_the_icon_moves_between_the_x_tray_and_a_status_tray_as_they_come_and_go(self):
        d = self.desktop_with(tray=True)
        d.start_slumbrix()
        wait_until(d.tray_icon, 5, "the icon in the X tray")
        tray = d.start_status_tray()
        self.wait_for_registration(1, 5)
        wait_until(lambda: not self.x_icons(), 5, "the icon to leave the X tray for the status tray")
        d.stop(tray)
        wait_until(d.tray_icon, 5, "the icon back in the X tray once the status tray has gone")
        d.assert_running()

    def test_an_x_tray_that_starts_later_gets_the_icon(self):
        d = self.desktop_with()
        d.start_slumbrix()
        self.assertEqual(self.x_icons(), [])
        time.sleep(2)
        d.start_x_tray()
        wait_until(d.tray_icon, 5, "the icon in the X tray that came late")
        self.assertEqual(d.status_registrations(), [])

    def x_icons(self):
        """Slumbrix's small (tray icon) windows."""
        return [w for w, _, g in self.desktop.windows() if g[2] < 64 and g[3] < 64]


class BusMonitor:
    """dbus-monitor on the session bus: every message in the order the bus
    daemon routed it, as (kind, fields) with kind "method call", "method
    return", "signal" or "error" and fields such as sender, serial,
    reply_serial, member."""

    def __init__(self, desktop, name="bus-monitor"):
        self.path = os.path.join(desktop.logdir, name + ".log")
        desktop.start(name, ["dbus-monitor", "--address", desktop.session_address])
        # It says the name it had is lost once it has become a monitor.
        wait_until(lambda: "NameLost" in self.text(), 5, "dbus-monitor to watch the session bus")

    def text(self):
        try:
            with open(self.path, errors="replace") as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def messages(self):
        out = []
        for line in self.text().splitlines():
            for kind in ("method call", "method return", "signal", "error"):
                if line.startswith(kind + " "):
                    fields = dict(re.findall(r"(\w+)=([^ ;]+)", line[len(kind):]))
                    out.append((kind, fields))
        return out

    def signals(self, member, since=0):
        """Indexes (into messages()) of the signals named `member`, from index `since` on."""
        return [i for i, (kind, f) in enumerate(self.messages()) if i >= since and kind == "signal" and
                f.get("member") == member]


class DBusMenuProtocolTest(StatusTrayCase):
    """The tray menu as a StatusNotifier host meets it on the bus
    (com.canonical.dbusmenu): the order of answers and signals, toggles,
    errors, changes it announces by itself, ids that stay with their entry."""

    CHOICES = DOCK_ITEMS[:5]  # the entries the mark moves among

    def start_with_host(self):
        d = self.desktop_with()
        d.start_status_tray()
        d.start_slumbrix()
        item = self.wait_for_registration(1, 5)
        return item, self.menu_proxy(item)

    def test_about_to_show_answers_first_and_announces_only_a_layout_the_host_has_not_read(self):
        # (method, its arguments, whether its answer asks for an update)
        openings = (("AboutToShow", (0,), lambda answer: bool(answer)),
                    ("AboutToShowGroup", (dbus.Array([0], signature="i"),), lambda answer: 0 in answer[0]))
        for method, arguments, asks_for_update in openings:
            with self.subTest(method):
                item, menu = self.start_with_host()
                self.choose_sleep_command("Disable Sleep")
                time.sleep(1.2)  # a pass stores the mark
                monitor = BusMonitor(self.desktop)
                open_menu = lambda: getattr(menu, method)(*arguments, dbus_interface=MENU_IFACE, timeout=3)
                # A host that has not read the layout yet opens the menu.
                since = len(monitor.messages())
                self.assertTrue(asks_for_update(open_menu()), f"{method} did not say the host's layout is out of date")
                wait_until(lambda: monitor.signals("LayoutUpdated", since), 2, "the new layout to be announced")
                messages = monitor.messages()
                call = [i for i, (kind, f) in enumerate(messages)
                        if i >= since and kind == "method call" and f.get("member") == method][-1]
                caller, serial = messages[call][1]["sender"], messages[call][1]["serial"]
                answer = [i for i, (kind, f) in enumerate(messages) if kind == "method return" and
                          f.get("destination") == caller and f.get("reply_serial") == serial]
                self.assertEqual(len(answer), 1, f"{method} was not answered")
                announced = monitor.signals("LayoutUpdated", call)
                self.assertGreater(announced[0], answer[0], f"LayoutUpdated went out before the answer to {method}")
                marked = [str(p["label"]) for _, p in self.layout(menu)[1] if p.get("toggle-state") == 1]
                self.assertEqual(marked, ["Disable Sleep"])

                # Nothing changed since the host read it: no update is needed and none announced.
                since = len(monitor.messages())
                self.assertFalse(asks_for_update(open_menu()),
                                 f"{method} asked for an update of the layout the host has just read")
                time.sleep(0.5)
                self.assertEqual(monitor.signals("LayoutUpdated", since), [], "an unchanged layout was announced")

    def test_only_the_choices_the_mark_moves_among_carry_a_toggle(self):
        item, _ = self.start_with_host()
        self.choose(item, "Suspend Sleep for 30 minutes")
        time.sleep(1.2)  # a pass stores the mark
        _, entries = self.menu(item)
        toggles = {str(p["label"]): (str(p.get("toggle-type", "")), int(p.get("toggle-state", -1)))
                   for _, p in entries if p.get("type") != "separator"}
        expected = {text: (("radio", int(text == "Suspend Sleep for 30 minutes")) if text in self.CHOICES else ("", -1))
                    for text in DOCK_ITEMS}
        self.assertEqual(toggles, expected)

    def test_every_call_is_answered_unknown_ids_and_names_with_an_error_at_once(self):
        item, menu = self.start_with_host()
        # Before anything has read the layout: the first entry is there to ask.
        self.assertEqual(str(menu.GetProperty(1, "label", dbus_interface=MENU_IFACE, timeout=3)), "Disable Sleep")
        _, entries = self.layout(menu)
        unknown = max(i for i, _ in entries) + 1
        ask = lambda method, *args: getattr(menu, method)(*args, dbus_interface=MENU_IFACE, timeout=3)
        cases = {
            "GetProperty of an unknown id": lambda: ask("GetProperty", unknown, "label"),
            "GetProperty of an unknown name": lambda: ask("GetProperty", 1, "no-such-property"),
            "Event for an unknown id": lambda: ask("Event", unknown, "clicked", dbus.Int32(0, variant_level=1),
                                                   dbus.UInt32(0)),
            "AboutToShow of an unknown id": lambda: ask("AboutToShow", unknown),
            "GetLayout of an unknown id": lambda: ask("GetLayout", unknown, -1, dbus.Array([], signature="s")),
        }
        for case, call in cases.items():
            with self.subTest(case):
                asked = time.monotonic()
                with self.assertRaises(dbus.DBusException) as raised:
                    call()
                self.assertLess(time.monotonic() - asked, 1.0, "the error came late")
                self.assertEqual(raised.exception.get_dbus_name(), "org.freedesktop.DBus.Error.InvalidArgs")
        # Known ones answer, also a property the entry leaves at its default.
        self.assertEqual(str(menu.GetProperty(1, "toggle-type", dbus_interface=MENU_IFACE, timeout=3)), "radio")
        quit_id = [i for i, p in entries if p.get("label") == "Quit"][0]
        self.assertEqual(str(menu.GetProperty(quit_id, "toggle-type", dbus_interface=MENU_IFACE, timeout=3)), "")
        said = self.desktop.slumbrix_said()
        for line in ("QDBusMarshaller", "Invalid QVariant"):
            self.assertNotIn(line, said)
        self.desktop.assert_running()

    def test_a_mark_that_moves_while_the_host_does_not_ask_is_announced_within_a_second(self):
        item, menu = self.start_with_host()
        monitor = BusMonitor(self.desktop)
        revision, _ = self.layout(menu)
        for command, marked in (("Suspend Sleep for 2 hours", ["Suspend Sleep for 2 hours"]),
                                ("Resume Sleep", [])):
            with self.subTest(command):
                since = len(monitor.messages())
                self.choose_sleep_command(command)
                chosen = time.monotonic()
                wait_until(lambda: monitor.signals("LayoutUpdated", since) or
                           monitor.signals("ItemsPropertiesUpdated", since), 3, "the change to be announced")
                self.assertLess(time.monotonic() - chosen, 1.2, "the change was announced late")
                newer, entries = self.layout(menu)
                self.assertGreater(newer, revision)
                revision = newer
                self.assertEqual([str(p["label"]) for _, p in entries if p.get("toggle-state") == 1], marked)

    def test_an_id_from_an_older_layout_runs_its_own_command_or_is_refused(self):
        item, menu = self.start_with_host()
        _, first = self.layout(menu)
        ids = {str(p.get("label", "-")): i for i, p in first if p.get("type") != "separator"}
        separators = [i for i, p in first if p.get("type") == "separator"]

        def click(entry_id):
            menu.Event(entry_id, "clicked", dbus.Int32(0, variant_level=1), dbus.UInt32(0),
                       dbus_interface=MENU_IFACE, timeout=3)

        # Rebuilt at each opening and each moved mark: the old ids still reach their entries.
        click(ids["Disable Sleep"])
        wait_until(lambda: "Sleep Off" in str(self.item_property(item, "ToolTip")[2]), 3, "Disable Sleep")
        _, now = self.menu(item)
        self.assertEqual({str(p.get("label", "-")): i for i, p in now if p.get("type") != "separator"}, ids)
        self.assertEqual([i for i, p in now if p.get("type") == "separator"], separators)
        click(ids["Resume Sleep"])
        wait_until(lambda: "Sleep Off" not in str(self.item_property(item, "ToolTip")[2]), 3, "Resume Sleep")
        with self.assertRaises(dbus.DBusException):
            click(max(i for i, _ in now) + 1)
        self.desktop.assert_running()


class LateSessionBusTest(StatusTrayCase):

    def test_a_session_bus_that_answers_late_gets_the_icon_to_the_status_tray_within_a_second(self):
        d = self.desktop_with(session_delay=2.0)
        d.start_status_tray()
        launched = d.launch_slumbrix()
        mapped = d.wait_for_main_window()
        self.assertLess(mapped - launched, 1.5, "the main window waited for the session bus")
        item = self.wait_for_registration(1, 10)
        answers = [t for t in d.delayed_session.answers() if t <= item["time"]]
        self.assertTrue(answers, "registered before the bus put any connection through")
        self.assertLessEqual(item["time"] - max(answers), 1.0, "the icon registered long after the bus answered")
        self.assertEqual(self.texts(self.menu(item)[1]), DOCK_ITEMS)
        d.assert_running()


class PortalThemeTest(StatusTrayCase):
    """Qt's desktop-portal theme asks for the session bus inside QApplication's constructor."""

    def test_with_silent_buses_the_window_maps_at_once_and_sigterm_quits(self):
        d = self.desktop_with(tray=True, silent_buses=True)
        os.makedirs(os.path.dirname(d.settings_path), mode=0o700)
        launched = d.launch_slumbrix(env=PORTAL_THEME)
        mapped = d.wait_for_main_window(timeout=8)
        self.assertLess(mapped - launched, 1.5, "the main window waited for the session bus")
        wait_until(d.tray_icon, 5, "the icon in the X tray")
        self.assert_quit_saves_once(lambda: d.slumbrix.send_signal(signal.SIGTERM), 2,
                                    "slumbrix did not end within 2 s of SIGTERM")

    def test_with_a_bus_that_answers_the_theme_and_the_status_tray_get_it(self):
        d = self.desktop_with()
        d.start_status_tray()
        monitor = d.start("monitor", ["dbus-monitor", "--address", d.session_address,
                                      "interface='org.freedesktop.DBus.Properties'"])
        time.sleep(0.5)
        d.launch_slumbrix(env=PORTAL_THEME)
        d.wait_for_main_window()
        self.wait_for_registration(1, 5)
        # The theme asks the portal for its version on Qt's own connection.
        wait_until(lambda: "org.freedesktop.portal.Desktop" in self.log("monitor"), 5,
                   "the theme's question to the desktop portal")
        d.stop(monitor)
        d.assert_running()

    def log(self, name):
        with open(os.path.join(self.logdir, name + ".log"), errors="replace") as f:
            return f.read()


if __name__ == "__main__":
    sys.exit(e2e.main(sys.modules[__name__]))
