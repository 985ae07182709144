#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A stand-in StatusNotifierWatcher and host on the test's session bus. When an item registers it
reads the item as a panel would and writes what it found to the log file:
  registered SERVICE
  icon name 'NAME'
  pixmap SIZE crisp|blurred transparent|opaque    (one line per pixmap the item offers)
  menu LABEL[,disabled][,checked]                 (one line per entry, submenus indented by "  ")
With a menu label as the second argument it then clicks that entry ("clicked LABEL").
Usage: fake_tray_watcher.py <log file> [label to click]"""
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log = open(sys.argv[1], "a", buffering=1)
click = sys.argv[2] if len(sys.argv) > 2 else None
WATCHER = "org.kde.StatusNotifierWatcher"
ITEM = "org.kde.StatusNotifierItem"
MENU = "com.canonical.dbusmenu"


def note(text):
    log.write(text + "\n")


class Watcher(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/StatusNotifierWatcher")
        self.bus = bus
        self.items = []

    @dbus.service.method(WATCHER, in_signature="s", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        path = "/StatusNotifierItem"
        if service.startswith("/"):
            path, service = service, sender
        self.items.append(service)
        note("registered " + service)
        GLib.idle_add(self.read, service, path)

    @dbus.service.method(WATCHER, in_signature="s")
    def RegisterStatusNotifierHost(self, service):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.GetAll(interface)[name]

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return {"RegisteredStatusNotifierItems": dbus.Array(self.items, signature="s"),
                "IsStatusNotifierHostRegistered": True, "ProtocolVersion": dbus.Int32(0)}

    def read(self, service, path):
        item = self.bus.get_object(service, path, introspect=False)
        props = dbus.Interface(item, dbus.PROPERTIES_IFACE)
        note("icon name '%s'" % props.Get(ITEM, "IconName"))
        for width, height, data in props.Get(ITEM, "IconPixmap"):
            data = bytes(data)
            alphas = set(data[0::4])
            crisp = "crisp" if alphas <= {0, 255} and len(data) == width * height * 4 else "blurred"
            clear = "transparent" if data[0] == 0 else "opaque"
            note("pixmap %dx%d %s %s" % (width, height, crisp, clear))
        menu_path = props.Get(ITEM, "Menu")
        menu = dbus.Interface(self.bus.get_object(service, menu_path, introspect=False), MENU)
        _, layout = menu.GetLayout(0, -1, dbus.Array([], signature="s"))
        target = self.walk(layout[2], 0)
        if click:
            if target is None:
                note("no entry " + click)
            else:
                menu.Event(target, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0))
                note("clicked " + click)
        return False

    def walk(self, children, depth):
        found = None
        for child in children:
            ident, props, grandchildren = child
            if props.get("type") == "separator":
                continue
            label = str(props.get("label", "")).replace("__", "_")
            flags = ""
            if not props.get("enabled", True):
                flags += ",disabled"
            if props.get("toggle-state", 0) == 1:
                flags += ",checked"
            note("menu " + "  " * depth + label + flags)
            if label == click:
                found = int(ident)
            deeper = self.walk(grandchildren, depth + 1)
            found = found if found is not None else deeper
        return found


dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.SessionBus()
watcher = Watcher(bus)
name = dbus.service.BusName(WATCHER, bus)
note("watcher ready")
GLib.MainLoop().run()
