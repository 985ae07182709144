#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the Wayland session tests against the stand-ins on a session bus of their own.
# Usage (under dbus-run-session): wayland_session_bus.sh <test binary>
set -u
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
log=$(mktemp)
/usr/bin/python3 "$here/fake_wayland_session.py" "$log" 42500 &
fake=$!
trap 'kill $fake 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 600); do grep -q "session ready" "$log" && break; sleep 0.1; done
PELMORA_FAKE_SESSION_LOG=$log "$1" --gtest_filter='WaylandSessionBus.*'
