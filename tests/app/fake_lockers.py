#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Stand-ins for a session's screen lockers on the test's bus (which also stands in for the system
bus): logind's session with its lock and LockedHint, screen savers with Lock, GetActive and
Inhibit, and the notification service. Every call is written to the log file.
Usage: fake_lockers.py <log file> <service>...
  login1            logind; a lock sets LockedHint
  login1:nohint     logind takes the lock, but nothing ever sets LockedHint
  login1:unlocks    logind locks, and the user unlocks 0.5 s after each lock
  saver:NAME        a screen saver (NAME such as org.mate.ScreenSaver) that locks 0.3 s after Lock
  saver:NAME:active the same, active from the start until SIGUSR1
  saver:NAME:silent Lock never answers (as mate-screensaver's), yet locks after 0.3 s
  saver:NAME:late   Lock answers 2 s after the call, once locked (at 1 s), as KDE's does
  saver:NAME:refuses Lock is refused; SIGUSR2 locks it (as a lock command would)
  notifications     org.freedesktop.Notifications
While locked, the command in $FAKE_LOCK_COVER (if set) runs: the locker's window over the screen."""
import os
import shlex
import subprocess
import signal
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

log = open(sys.argv[1], "a", buffering=1)
LOGIN1 = "org.freedesktop.login1"
SESSION_PATH = "/org/freedesktop/login1/session/c1"


def note(text):
    log.write(text + "\n")


covers = {}


def cover(who, on):
    """The locker's own window over the screen while it is locked."""
    command = os.environ.get("FAKE_LOCK_COVER")
    if not command:
        return
    if on and who not in covers:
        covers[who] = subprocess.Popen(shlex.split(command), stdout=subprocess.DEVNULL)
    elif not on and who in covers:
        covers.pop(who).terminate()


class Manager(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/login1")

    @dbus.service.method(LOGIN1 + ".Manager", in_signature="u", out_signature="o")
    def GetSessionByPID(self, pid):
        return dbus.ObjectPath(SESSION_PATH)


class Session(dbus.service.Object):
    def __init__(self, bus, hint, unlocks=False):
        super().__init__(bus, SESSION_PATH)
        self.hint, self.locked, self.unlocks = hint, False, unlocks

    @dbus.service.method(LOGIN1 + ".Session")
    def Lock(self):
        note("lock login1")
        if self.hint:
            GLib.timeout_add(300, self.lock_now)

    def lock_now(self):
        self.locked = True
        cover("login1", True)
        note("locked login1")
        self.PropertiesChanged(LOGIN1 + ".Session", {"LockedHint": dbus.Boolean(True)}, dbus.Array([], signature="s"))
        if self.unlocks:
            GLib.timeout_add(500, self.unlock_now)
        return False

    def unlock_now(self):
        self.locked = False
        note("unlocked login1")
        self.PropertiesChanged(LOGIN1 + ".Session", {"LockedHint": dbus.Boolean(False)}, dbus.Array([], signature="s"))
        return False

    @dbus.service.signal(dbus.PROPERTIES_IFACE, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method(dbus.PROPERTIES_IFACE, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if name != "LockedHint":
            raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.UnknownProperty")
        return dbus.Boolean(self.locked)


def saver_class(name):
    """A screen saver object whose methods live under its own interface name."""

    class NamedSaver(dbus.service.Object):
        def __init__(self, bus, active, answer):
            super().__init__(bus, "/" + name.replace(".", "/"))
            self.active, self.cookie, self.answer = active, 0, answer

        def set_active(self, active):
            self.active = active
            cover(name, active)
            note("%s %s" % ("locked" if active else "unlocked", name))
            self.ActiveChanged(active)
            return False

        @dbus.service.method(name, async_callbacks=("reply", "error"))
        def Lock(self, reply, error):
            note("lock " + name)
            if self.answer == "refuses":
                error(dbus.exceptions.DBusException("not here", name="org.freedesktop.DBus.Error.AccessDenied"))
                return
            GLib.timeout_add(1000 if self.answer == "late" else 300, self.set_active, True)
            if self.answer == "late":
                GLib.timeout_add(2000, lambda: reply() and False)
            elif self.answer != "silent":
                reply()

        @dbus.service.method(name, out_signature="b")
        def GetActive(self):
            return dbus.Boolean(self.active)

        @dbus.service.method(name, in_signature="ss", out_signature="u")
        def Inhibit(self, application, reason):
            self.cookie += 1
            note("inhibit %s %d %s: %s" % (name, self.cookie, application, reason))
            return dbus.UInt32(self.cookie)

        @dbus.service.method(name, in_signature="u")
        def UnInhibit(self, cookie):
            note("uninhibit %s %d" % (name, cookie))

        @dbus.service.signal(name, signature="b")
        def ActiveChanged(self, active):
            pass

    return NamedSaver


class Notifications(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, "/org/freedesktop/Notifications")
        self.last = 0

    @dbus.service.method("org.freedesktop.Notifications", in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app, replaces, icon, summary, body, actions, hints, timeout):
        note("notify %s: %s" % (app, summary))
        self.last += 1
        return dbus.UInt32(self.last)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = []
    actives = []
    refusing = []
    for spec in sys.argv[2:]:
        parts = spec.split(":")
        if parts[0] == "login1":
            keep += [Manager(bus), Session(bus, parts[1:] != ["nohint"], parts[1:] == ["unlocks"]),
                     dbus.service.BusName(LOGIN1, bus)]
        elif parts[0] == "saver":
            kind = parts[2] if len(parts) > 2 else ""
            saver = saver_class(parts[1])(bus, kind == "active", kind)
            if saver.active:
                actives.append(saver)
            if kind == "refuses":
                refusing.append(saver)
            keep += [saver, dbus.service.BusName(parts[1], bus)]
        elif parts[0] == "notifications":
            keep += [Notifications(bus), dbus.service.BusName("org.freedesktop.Notifications", bus)]
        else:
            sys.exit("unknown service " + spec)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1,
                         lambda: [s.set_active(False) for s in actives] and True)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR2,
                         lambda: [s.set_active(True) for s in refusing] and True)
    note("lockers ready")
    loop.run()
    for who in list(covers):
        cover(who, False)
    del keep


if __name__ == "__main__":
    main()
