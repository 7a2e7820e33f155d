"""A stand-in screen locker on a private system bus.

Run: /usr/bin/python3 stand_in_locker.py BUS_ADDRESS SESSION_PATH DELAY_SECONDS
It does what a real locker (xss-lock, light-locker, GNOME Shell) does with
logind: on the session's Lock signal it covers the screen (here: waits
DELAY_SECONDS) and then reports the session locked with SetLockedHint(true).
It prints "ready" once it listens.
"""

import sys

import dbus
import dbus.mainloop.glib
from gi.repository import GLib

LOGIND = "org.freedesktop.login1"
SESSION_IFACE = "org.freedesktop.login1.Session"


def main():
    address, session_path, delay = sys.argv[1], sys.argv[2], float(sys.argv[3])
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    session = dbus.Interface(bus.get_object(LOGIND, session_path), SESSION_IFACE)

    def report_locked():
        session.SetLockedHint(True)
        return False  # once

    bus.add_signal_receiver(lambda: GLib.timeout_add(int(delay * 1000), report_locked),
                            signal_name="Lock", dbus_interface=SESSION_IFACE, path=session_path)
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
