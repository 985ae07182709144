#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A stand-in for a GNOME session on the test's session bus: the session manager with its list of
inhibitors (org.gnome.SessionManager) and the screen saver service (org.freedesktop.ScreenSaver)
that puts every program's hold into that list with the idle flag, as the desktop's screen saver
proxy does. A hold ends when its holder leaves the bus. Every call is written to the log file.
With --silent N the list starts with N inhibitors whose getters never answer, as a hung
session manager's would.
Usage: fake_gnome_session.py <log file> [--silent N]"""
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

IDLE = 8
SESSION = "org.gnome.SessionManager"
SAVER = "org.freedesktop.ScreenSaver"

log = open(sys.argv[1], "a", buffering=1)


def note(text):
    log.write(text + "\n")


class Inhibitor(dbus.service.Object):
    def __init__(self, bus, path, app_id, reason, flags, owner):
        super().__init__(bus, path)
        self.path, self.app_id, self.reason, self.flags, self.owner = path, app_id, reason, flags, owner

    @dbus.service.method(SESSION + ".Inhibitor", out_signature="s")
    def GetAppId(self):
        return self.app_id

    @dbus.service.method(SESSION + ".Inhibitor", out_signature="s")
    def GetReason(self):
        return self.reason

    @dbus.service.method(SESSION + ".Inhibitor", out_signature="u")
    def GetFlags(self):
        return dbus.UInt32(self.flags)


class SilentInhibitor(dbus.service.Object):
    """Takes every getter call and never answers it."""

    def __init__(self, bus, path):
        super().__init__(bus, path)
        self.path, self.owner, self.held = path, None, 0

    def hold(self):
        self.held += 1
        if self.held % 60 == 1:
            note("held %d getter calls unanswered at %s" % (self.held, self.path))

    @dbus.service.method(SESSION + ".Inhibitor", out_signature="s", async_callbacks=("ok", "err"))
    def GetAppId(self, ok, err):
        self.hold()

    @dbus.service.method(SESSION + ".Inhibitor", out_signature="s", async_callbacks=("ok", "err"))
    def GetReason(self, ok, err):
        self.hold()

    @dbus.service.method(SESSION + ".Inhibitor", out_signature="u", async_callbacks=("ok", "err"))
    def GetFlags(self, ok, err):
        self.hold()


class SessionManager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/gnome/SessionManager")
        self.bus = bus
        self.inhibitors = {}
        self.next_cookie = 1
        bus.add_signal_receiver(self.owner_changed, "NameOwnerChanged", "org.freedesktop.DBus")

    def add_silent(self):
        cookie = self.next_cookie
        self.next_cookie += 1
        self.inhibitors[cookie] = SilentInhibitor(self.bus, "/org/gnome/SessionManager/Inhibitor%d" % cookie)

    def add(self, app_id, reason, flags, owner):
        cookie = self.next_cookie
        self.next_cookie += 1
        path = "/org/gnome/SessionManager/Inhibitor%d" % cookie
        self.inhibitors[cookie] = Inhibitor(self.bus, path, app_id, reason, flags, owner)
        note("inhibit %d %s: %s (flags %d)" % (cookie, app_id, reason, flags))
        return dbus.UInt32(cookie)

    def remove(self, cookie, why):
        inhibitor = self.inhibitors.pop(int(cookie), None)
        if inhibitor:
            inhibitor.remove_from_connection()
            note("uninhibit %d %s (%s)" % (cookie, inhibitor.app_id, why))

    def owner_changed(self, name, old, new):
        if name.startswith(":") and not new:
            for cookie in [c for c, i in self.inhibitors.items() if i.owner == name]:
                self.remove(cookie, "holder left")

    @dbus.service.method(SESSION, in_signature="susu", out_signature="u", sender_keyword="sender")
    def Inhibit(self, app_id, toplevel_xid, reason, flags, sender=None):
        return self.add(app_id, reason, flags, sender)

    @dbus.service.method(SESSION, in_signature="u")
    def Uninhibit(self, cookie):
        self.remove(cookie, "asked")

    @dbus.service.method(SESSION, out_signature="ao")
    def GetInhibitors(self):
        return dbus.Array([dbus.ObjectPath(i.path) for i in self.inhibitors.values()], signature="o")

    @dbus.service.method(SESSION, in_signature="u", out_signature="b")
    def IsInhibited(self, flags):
        return any(getattr(i, "flags", 0) & flags for i in self.inhibitors.values())


class ScreenSaver(dbus.service.Object):
    def __init__(self, bus, session):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.session = session

    @dbus.service.method(SAVER, in_signature="ss", out_signature="u", sender_keyword="sender")
    def Inhibit(self, application, reason, sender=None):
        return self.session.add(application, reason, IDLE, sender)

    @dbus.service.method(SAVER, in_signature="u")
    def UnInhibit(self, cookie):
        self.session.remove(cookie, "asked")

    @dbus.service.method(SAVER, out_signature="b")
    def GetActive(self):
        return False

    @dbus.service.signal(SAVER, signature="b")
    def ActiveChanged(self, active):
        pass


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    session = SessionManager(bus)
    saver = ScreenSaver(bus, session)
    if "--silent" in sys.argv:
        for _ in range(int(sys.argv[sys.argv.index("--silent") + 1])):
            session.add_silent()
    names = [dbus.service.BusName(SESSION, bus), dbus.service.BusName(SAVER, bus)]
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    note("session ready")
    loop.run()
    del names, saver


if __name__ == "__main__":
    main()
