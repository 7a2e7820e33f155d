"""What logind made of the program's own sleep decides whether the next wake
locks: a refused Suspend leaves it to lock, also where the refusal comes only
after the program stopped waiting; one logind has not answered yet may still
put the machine to sleep, and its wake does not lock again."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_slumbrix as e2e  # noqa: E402
from test_slumbrix import SlumbrixTestCase  # noqa: E402

# What logind answers while another program holds a sleep block.
DENIED = ("raise dbus.exceptions.DBusException('Operation denied due to active block inhibitor', "
          "name='org.freedesktop.DBus.Error.AccessDenied')")
# A logind that gets to the call only after the program stopped waiting.
LATE = "__import__('time').sleep(2)"
# One that refuses only then (a polkit check on a loaded machine).
LATE_DENIED = LATE + "; " + DENIED


class RefusedSleepTest(SlumbrixTestCase):

    def sleep_by_the_corner(self, suspend_body):
        """With "Lock Desktop" on and Suspend answered by `suspend_body`, the
        sleep corner locks and asks to suspend; the pointer then leaves."""
        d = self.start(settings={"screenLockActive": "true"})
        d.start_locker(0.2)
        d.logind.mock.AddMethod(harness.MANAGER_IFACE, "Suspend", "b", "", suspend_body)
        d.move_pointer(*e2e.SLEEP_CORNER)
        self.wait_for_call("Suspend", 6)
        harness.wait_until(lambda: len(d.logind.lock_calls()) == 1, 3, "the lock before the sleep")
        d.move_pointer(300, 300)
        return d

    def user_sleeps_and_wakes(self):
        d = self.desktop
        d.logind.emit_prepare_for_sleep(True)
        d.logind.emit_prepare_for_sleep(False)

    def assert_refused_and_the_users_own_wake_locks(self, within):
        """The refusal is said within `within` s; the user's own sleep then
        locks on waking, once, and the program asked to suspend once."""
        d = self.desktop
        harness.wait_until(lambda: "logind did not suspend: Operation denied due to active block inhibitor"
                           in d.slumbrix_said(), within, "the refusal on standard error")

        self.user_sleeps_and_wakes()

        harness.wait_until(lambda: len(d.logind.lock_calls()) == 2, 4, "a lock after the user's wake")
        time.sleep(1)
        self.assertEqual(len(d.logind.lock_calls()), 2, d.logind.events())
        self.assertEqual(d.logind.calls("Suspend"), [[False]])
        d.assert_running()

    def test_after_a_refused_suspend_the_users_own_wake_locks(self):
        self.sleep_by_the_corner(DENIED)
        self.assert_refused_and_the_users_own_wake_locks(3)

    def test_a_suspend_logind_refuses_late_is_a_refusal_and_the_users_own_wake_locks(self):
        d = self.sleep_by_the_corner(LATE_DENIED)
        harness.wait_until(lambda: "logind has not answered yet: the machine may still sleep"
                           in d.slumbrix_said(), 3, "the word on the unanswered Suspend")
        self.assert_refused_and_the_users_own_wake_locks(5)

    def test_a_suspend_logind_answers_late_is_said_and_its_wake_does_not_lock_again(self):
        d = self.sleep_by_the_corner(LATE)
        harness.wait_until(lambda: "logind has not answered yet: the machine may still sleep"
                           in d.slumbrix_said(), 3, "the word on the unanswered Suspend")
        self.assertNotIn("did not suspend", d.slumbrix_said())
        time.sleep(2)  # logind gets to the call and the machine sleeps

        self.user_sleeps_and_wakes()

        time.sleep(2)
        self.assertEqual(len(d.logind.lock_calls()), 1, d.logind.events())
        # The flag went with that wake: the next one locks.
        self.user_sleeps_and_wakes()
        harness.wait_until(lambda: len(d.logind.lock_calls()) == 2, 4, "a lock after the next wake")
        d.assert_running()


class StoppedBusSleepTest(SlumbrixTestCase):

    def test_sleep_now_on_a_stopped_system_bus_says_the_machine_may_still_sleep(self):
        d = self.start()
        bus = next(process for name, process in d.processes if name == "system-bus")
        d.activate(d.main_window)
        os.kill(bus.pid, signal.SIGSTOP)
        try:
            d.key("ctrl+0")
            harness.wait_until(lambda: "logind has not answered yet: the machine may still sleep"
                               in d.slumbrix_said(), 4, "the word on the unanswered Suspend")
            self.assertNotIn("did not suspend", d.slumbrix_said())
        finally:
            os.kill(bus.pid, signal.SIGCONT)
        # The call waited in the bus and reaches logind now, as was said.
        self.wait_for_call("Suspend", 3)
        self.assertEqual(d.logind.calls("Suspend"), [[False]])
        d.assert_running()


class ListedNamesTest(SlumbrixTestCase):

    def add_through_the_menu(self, client, shot):
        """Chooses `client`'s row of the Add menu of the main window, which
        its activation has rebuilt from the windows the window manager lists."""
        d = self.desktop
        d.activate(client)
        time.sleep(1)  # passes that see the new window, which the main window's activation lists
        d.activate(d.main_window)
        listed = d.client_list()
        self.assertEqual(len(listed), 2, f"more windows listed than slumbrix's and the client's: {listed}")
        menu = d.open_menu(*d.content_point(*e2e.BEVEL_ADD), button=1)
        _, rows = d.menu_rows(menu, self.screenshot_path(shot))
        self.assertEqual(len(rows), len(listed), f"Add menu rows {rows} for the windows {listed}")
        d.choose_menu_row(menu, rows[listed.index(int(client))])
        harness.wait_until(lambda: menu not in [w for w, _, _ in d.windows()], 5, "the Add menu to close")

    def test_only_a_listed_name_itself_keeps_the_machine_awake(self):
        if not e2e.TEST_WINDOW:
            self.skipTest("no --test-window helper")
        d = self.start(settings={"screenDimActive": "true", "suspendedApps": "UXTerm<|>"})
        for name in ("XTerm", "e", "<|>"):
            client = d.start_client(e2e.TEST_WINDOW, name)
            d.activate(client)
            time.sleep(1.5)
            self.assertEqual(d.logind.inhibitors(), [], f"{name!r} kept the machine awake as if listed")
        client = d.start_client(e2e.TEST_WINDOW, "UXTerm")
        d.activate(client)
        self.assert_one_idle_inhibitor(1.5)

    def test_a_name_with_a_comma_is_one_row_of_the_add_menu_and_can_be_listed(self):
        if not e2e.TEST_WINDOW:
            self.skipTest("no --test-window helper")
        d = self.start(settings={"screenDimActive": "true"})
        client = d.start_client(e2e.TEST_WINDOW, "Acme, Inc")
        self.add_through_the_menu(client, "add-menu-comma")

        d.activate(client)
        self.assert_one_idle_inhibitor(1.5)
        harness.wait_until(lambda: (d.read_settings() or {}).get("suspendedApps") == "Acme, Inc<|>", 3,
                           "the list in the settings file")

    def test_add_puts_a_name_after_a_last_name_that_lacks_its_separator(self):
        if not e2e.TEST_WINDOW:
            self.skipTest("no --test-window helper")
        d = self.start(settings={"screenDimActive": "true", "suspendedApps": "Mail<|>Preview"})
        client = d.start_client(e2e.TEST_WINDOW, "Notes")
        self.add_through_the_menu(client, "add-menu-after-a-hand-edited-list")
        d.activate(client)  # the main window's deactivation saves the list
        self.assert_one_idle_inhibitor(2.5)
        harness.wait_until(lambda: (d.read_settings() or {}).get("suspendedApps") == "Mail<|>Preview<|>Notes<|>",
                           3, "the list in the settings file")


if __name__ == "__main__":
    sys.exit(e2e.main(sys.modules[__name__]))
