#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Keys as a person types them, through GNOME's remote desktop service on the session bus
(org.gnome.Mutter.RemoteDesktop): one session for the life of this process, since mutter ends a
session when its caller leaves the bus. Reads one command a line from the standard input:
  chord KEY...   presses the keys in order and lets them go in reverse (Super_L; Alt_L Tab)
  type TEXT      types the text, then Return
and answers "done" after each. Key names are X keysym names; single characters stand for
themselves."""
import sys

from gi.repository import Gio, GLib

NAMES = {
    "Super_L": 0xFFEB, "Alt_L": 0xFFE9, "Control_L": 0xFFE3, "Shift_L": 0xFFE1, "Tab": 0xFF09,
    "Return": 0xFF0D, "Escape": 0xFF1B, "F2": 0xFFBF, "space": 0x20, "BackSpace": 0xFF08,
}

bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, args=None, reply=None):
    return bus.call_sync("org.gnome.Mutter.RemoteDesktop", path, interface, method, args,
                         GLib.VariantType(reply) if reply else None, Gio.DBusCallFlags.NONE, 5000, None)


session = call("/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop", "CreateSession",
               reply="(o)").unpack()[0]
call(session, "org.gnome.Mutter.RemoteDesktop.Session", "Start")


def key(sym, down):
    call(session, "org.gnome.Mutter.RemoteDesktop.Session", "NotifyKeyboardKeysym",
         GLib.Variant("(ub)", (sym, down)))


def sym_of(name):
    return NAMES[name] if name in NAMES else ord(name)


print("ready", flush=True)
for line in sys.stdin:
    words = line.split()
    if not words:
        continue
    if words[0] == "chord":
        syms = [sym_of(n) for n in words[1:]]
        for s in syms:
            key(s, True)
        for s in reversed(syms):
            key(s, False)
    elif words[0] == "type":
        for ch in line.split(" ", 1)[1].rstrip("\n"):
            key(sym_of("space" if ch == " " else ch), True)
            key(sym_of("space" if ch == " " else ch), False)
        key(NAMES["Return"], True)
        key(NAMES["Return"], False)
    print("done", flush=True)
call(session, "org.gnome.Mutter.RemoteDesktop.Session", "Stop")
