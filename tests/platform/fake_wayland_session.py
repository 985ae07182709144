#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Stand-ins for what a Wayland session offers on its session bus: GNOME's idle monitor
(org.gnome.Mutter.IdleMonitor, answering a fixed idle time), the desktop portal's idle
inhibitor (org.freedesktop.portal.Inhibit, whose requests are closed through their handles) and
GNOME Shell's overview (org.gnome.Shell's OverviewActive, open at the start, and the change
reported when it is set).
No org.freedesktop.ScreenSaver is offered. Every call is written to the log file.
Usage: fake_wayland_session.py <log file> <idle milliseconds>"""
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log = open(sys.argv[1], "a", buffering=1)
idle_ms = int(sys.argv[2])


class IdleMonitor(dbus.service.Object):
    @dbus.service.method("org.gnome.Mutter.IdleMonitor", out_signature="t")
    def GetIdletime(self):
        log.write("GetIdletime\n")
        return dbus.UInt64(idle_ms)


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path = path

    @dbus.service.method("org.freedesktop.portal.Request")
    def Close(self):
        log.write("close %s\n" % self.path)
        self.remove_from_connection()


class Portal(dbus.service.Object):
    count = 0

    @dbus.service.method("org.freedesktop.portal.Inhibit", in_signature="sua{sv}", out_signature="o")
    def Inhibit(self, window, flags, options):
        Portal.count += 1
        path = "/org/freedesktop/portal/desktop/request/test/%d" % Portal.count
        Request(self.connection, path)
        log.write("inhibit flags=%d reason=%s -> %s\n" % (flags, options.get("reason", ""), path))
        return dbus.ObjectPath(path)


class Shell(dbus.service.Object):
    overview = True

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        log.write("get %s\n" % name)
        return dbus.Boolean(Shell.overview)

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ssv")
    def Set(self, interface, name, value):
        log.write("set %s %s\n" % (name, bool(value)))
        Shell.overview = bool(value)
        self.PropertiesChanged("org.gnome.Shell", {"OverviewActive": dbus.Boolean(Shell.overview)}, [])

    @dbus.service.signal(dbus.PROPERTIES_IFACE, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
names = [dbus.service.BusName("org.gnome.Mutter.IdleMonitor", bus),
         dbus.service.BusName("org.freedesktop.portal.Desktop", bus),
         dbus.service.BusName("org.gnome.Shell", bus)]
Shell(bus, "/org/gnome/Shell")
IdleMonitor(bus, "/org/gnome/Mutter/IdleMonitor/Core")
Portal(bus, "/org/freedesktop/portal/desktop")
log.write("session ready\n")
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
GLib.MainLoop().run()
