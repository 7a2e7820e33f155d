"""End-to-end tests of the menus' keys: a command's key acts whether the
keyboard is on the window or on its menu bar.

Run as test_slumbrix.py is run.
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_slumbrix as e2e  # noqa: E402
from test_slumbrix import SlumbrixTestCase  # noqa: E402


class MenuKeysTest(SlumbrixTestCase):

    def test_a_commands_key_acts_after_a_menu_closed_on_escape(self):
        # A menu closed on Escape leaves the keyboard on the menu bar, where
        # the menus' own items hold the same keys as the window.
        for key, opened_by in (("ctrl+0", "click"), ("ctrl+0", "keys"), ("ctrl+q", "keys")):
            with self.subTest(key=key, opened_by=opened_by):
                d = self.start()
                if opened_by == "click":
                    menu = d.open_file_menu()
                else:
                    before = {w for w, _, _ in d.windows()}
                    d.key("alt+f")
                    menu = e2e.wait_until(lambda: [w for w, _, _ in d.windows() if w not in before], 5,
                                          "the File menu")[0]
                d.key("Escape")
                e2e.wait_until(lambda: menu not in [w for w, _, _ in d.windows()], 5, "the menu to close")
                pressed = time.time()
                d.key(key)
                if key == "ctrl+q":
                    self.assert_quits(3, "Ctrl+Q did nothing with the keyboard on the menu bar")
                else:
                    self.wait_for_call("Suspend", 3, after=pressed)
                    time.sleep(0.5)
                    self.assertEqual(d.logind.calls("Suspend"), [[False]], "Ctrl+0 slept other than once")


if __name__ == "__main__":
    sys.exit(e2e.main(sys.modules[__name__]))
