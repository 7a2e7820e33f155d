"""A stand-in StatusNotifier tray (a panel's watcher and host) on a session bus.

Run: /usr/bin/python3 stand_in_status_tray.py BUS_ADDRESS LOGFILE
It owns org.kde.StatusNotifierWatcher, as the panel of a KDE, LXQt or
GNOME-with-AppIndicator desktop does, with a host registered on it, and takes
items' registrations: RegisterStatusNotifierItem with a bus name (the item at
/StatusNotifierItem) or an object path (on the caller's connection). Each
registration is appended to LOGFILE as a line of JSON {"time", "service",
"path"} (time: time.monotonic(), comparable within this machine's boot). An
item whose connection goes is dropped. It prints "ready" once it owns the name.
"""

import json
import os
import sys
import time

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

WATCHER = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
PROPERTIES = "org.freedesktop.DBus.Properties"
# What a panel's watcher says of itself, properties included (Qt's tray reads
# IsStatusNotifierHostRegistered only where the introspection lists it).
INTROSPECTION = """<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg type="s" direction="out"/></method>
  </interface>
</node>
"""


class Watcher(dbus.service.Object):
    def __init__(self, bus, logfile):
        super().__init__(bus, WATCHER_PATH)
        self.bus = bus
        self.logfile = logfile
        self.items = {}  # "service/path" -> the owner of service
        bus.add_signal_receiver(self._owner_changed, signal_name="NameOwnerChanged",
                                dbus_interface="org.freedesktop.DBus")

    def _owner_changed(self, name, old, new):
        if new:
            return
        for key, owner in list(self.items.items()):
            if name in (owner, key.split("/", 1)[0]):
                del self.items[key]
                self.StatusNotifierItemUnregistered(key)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        if service.startswith("/"):
            service, path = sender, service
        else:
            path = "/StatusNotifierItem"
        owner = self.bus.get_name_owner(service) if not service.startswith(":") else service
        key = service + path
        self.items[key] = owner
        with open(self.logfile, "a") as f:
            f.write(json.dumps({"time": time.monotonic(), "service": service, "path": path}) + "\n")
        self.StatusNotifierItemRegistered(key)

    @dbus.service.method(WATCHER, in_signature="s", out_signature="")
    def RegisterStatusNotifierHost(self, service):
        self.StatusNotifierHostRegistered()

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemRegistered(self, key):
        pass

    @dbus.service.signal(WATCHER, signature="s")
    def StatusNotifierItemUnregistered(self, key):
        pass

    @dbus.service.signal(WATCHER, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    def _properties(self):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items.keys(), signature="s"),
                "IsStatusNotifierHostRegistered": dbus.Boolean(True),
                "ProtocolVersion": dbus.Int32(0)}

    @dbus.service.method("org.freedesktop.DBus.Introspectable", in_signature="", out_signature="s")
    def Introspect(self):
        return INTROSPECTION

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self._properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self._properties()


def main():
    address, logfile = sys.argv[1], sys.argv[2]
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(address)
    watcher = Watcher(bus, logfile)  # noqa: F841 (serves while the loop runs)
    # The host first, as a panel has it, then the watcher's name.
    host = dbus.service.BusName(f"org.kde.StatusNotifierHost-{os.getpid()}", bus)  # noqa: F841
    name = dbus.service.BusName(WATCHER, bus, do_not_queue=True)  # noqa: F841
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
