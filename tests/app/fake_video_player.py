#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""A video player as far as the session sees one: it holds the screen saver away
(org.freedesktop.ScreenSaver.Inhibit) while it plays, and lets go when it ends.
Usage: fake_video_player.py <name>"""
import signal
import sys

import dbus
from gi.repository import GLib

bus = dbus.SessionBus()
saver = bus.get_object("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver")
cookie = saver.Inhibit(sys.argv[1], "Playing a video", dbus_interface="org.freedesktop.ScreenSaver")
print("playing, cookie %d" % cookie, flush=True)
loop = GLib.MainLoop()
GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
loop.run()
