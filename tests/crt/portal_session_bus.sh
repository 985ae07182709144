#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs the reduced-motion tests against the stand-in portal on a session bus of their own.
# Usage (under dbus-run-session): portal_session_bus.sh <crt_tests binary>
set -u
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
log=$(mktemp)
/usr/bin/python3 "$here/fake_portal.py" "$log" &
fake=$!
trap 'kill $fake 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 600); do grep -q "portal ready" "$log" && break; sleep 0.1; done
PELMORA_FAKE_PORTAL=$log QT_QPA_PLATFORM=offscreen "$1" --gtest_filter='PortalBus.*'
