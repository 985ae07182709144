#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A stand-in for the desktop portal's settings (org.freedesktop.portal.Settings on
org.freedesktop.portal.Desktop): ReadOne, the older Read and the SettingChanged signal, over a
table the tests change through org.pelmora.TestPortal (Set, Drop, Reset, Legacy).
Usage: fake_portal.py <log file>"""
import os
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log = open(sys.argv[1], "a", buffering=1)
SETTINGS = "org.freedesktop.portal.Settings"


def defaults():
    return {
        ("org.freedesktop.appearance", "reduced-motion"): dbus.UInt32(1),
        ("org.gnome.desktop.interface", "enable-animations"): dbus.Boolean(True),
    }


class Portal(dbus.service.Object):
    values = defaults()
    legacy = False

    def lookup(self, ns, key):
        if (ns, key) not in Portal.values:
            raise dbus.exceptions.DBusException("Requested setting not found",
                                                name="org.freedesktop.portal.Error.NotFound")
        return Portal.values[(ns, key)]

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def ReadOne(self, ns, key):
        log.write("ReadOne %s %s\n" % (ns, key))
        if Portal.legacy:
            raise dbus.exceptions.DBusException("No such method",
                                                name="org.freedesktop.DBus.Error.UnknownMethod")
        return self.lookup(ns, key)

    @dbus.service.method(SETTINGS, in_signature="ss", out_signature="v")
    def Read(self, ns, key):
        log.write("Read %s %s\n" % (ns, key))
        # The older call wraps the value in one more variant.
        value = self.lookup(ns, key)
        return type(value)(value, variant_level=2)

    @dbus.service.signal(SETTINGS, signature="ssv")
    def SettingChanged(self, ns, key, value):
        log.write("SettingChanged %s %s %s\n" % (ns, key, value))

    @dbus.service.method("org.pelmora.TestPortal", in_signature="ssv")
    def Set(self, ns, key, value):
        Portal.values[(ns, key)] = value
        self.SettingChanged(ns, key, value)

    @dbus.service.method("org.pelmora.TestPortal", in_signature="ss")
    def Drop(self, ns, key):
        Portal.values.pop((ns, key), None)

    @dbus.service.method("org.pelmora.TestPortal", in_signature="b")
    def Legacy(self, on):
        Portal.legacy = bool(on)

    @dbus.service.method("org.pelmora.TestPortal")
    def Reset(self):
        Portal.values = defaults()
        Portal.legacy = False


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.portal.Desktop", bus)
Portal(bus, "/org/freedesktop/portal/desktop")
log.write("portal ready\n")
signal.signal(signal.SIGTERM, lambda *_: os._exit(0))
GLib.MainLoop().run()
