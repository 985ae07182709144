#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Later launches and the instance that owns the session's name io.pelmora.Pelmora:
#   another program holds the name: the launch ends with 1 and says why on stderr, in the debug
#     log and in a desktop notification;
#   a running Pelmora: `DISPLAY=:99 pelmora --settings` (a display it cannot reach) hands the
#     request over before it opens any display: it ends with 0 and the settings window opens;
#   a frozen Pelmora (stopped): --settings ends with 0 saying the request waits, and the window
#     opens once the instance runs again.
# Run under xvfb-run and dbus-run-session.
# Usage: handover_xvfb.sh <pelmora> <artefact folder>
set -u
app=$(realpath "$1") out=$2
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
[ -n "${PELMORA_DEBUG_LOG_DIR:-}" ] || { echo "needs PELMORA_DEBUG_LOG_DIR"; exit 77; }
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config
mkdir -p -m 0700 "$XDG_CONFIG_HOME/Pelmora"
printf '[General]\nPelmora_IdleTimeout=0\nPelmora_WelcomeVersion=%s\n' "$("$app" --version | awk '{print $NF}')" \
    >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"
debug_log=$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
visible() { xdotool search --onlyvisible --name "$1"; }
gone() { ! visible "$1"; }

/usr/bin/python3 "$here/fake_lockers.py" "$out/notifications.log" notifications &
pids+=($!)
until_ok grep -q "lockers ready" "$out/notifications.log" || fail "the stand-in notification service did not start"

# Another program holds the name and offers nothing under it.
/usr/bin/python3 -c '
import sys, dbus, dbus.mainloop.glib, dbus.service
from gi.repository import GLib
dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
name = dbus.service.BusName("io.pelmora.Pelmora", dbus.SessionBus())
open(sys.argv[1], "w").write("held\n")
GLib.MainLoop().run()' "$work/holder" &
holder=$!
pids+=($holder)
until_ok test -s "$work/holder" || fail "the stand-in did not take the name"
before=$(wc -l <"$debug_log" 2>/dev/null || echo 0)
"$app" --settings >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 1 ] || fail "a launch beside another holder of the name ended with $rc: $(cat "$work/err")"
grep -q "did not answer" "$work/err" || fail "the launch said on stderr: $(cat "$work/err")"
tail -n +$((before + 1)) "$debug_log" | grep -q "Pelmora did not start: " ||
    fail "the debug log does not say why Pelmora did not start"
until_ok grep -q "notify Pelmora: Pelmora did not start" "$out/notifications.log" ||
    fail "no notification said why Pelmora did not start"
echo "another holder of the name: exit 1, said on stderr, in the debug log and in a notification"
kill "$holder"
wait "$holder" 2>/dev/null

# A running Pelmora takes a request from a launch that cannot reach its display.
"$app" &
app_pid=$!
pids+=($app_pid)
until_ok visible '^C:\\>$' || fail "no C:\\> status window"
(cd "$work" && ulimit -c unlimited && DISPLAY=:99 exec "$app" --settings) >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || fail "DISPLAY=:99 pelmora --settings ended with $rc: $(cat "$work/err")"
ls "$work" | grep -q '^core' && fail "the launch left a core dump"
until_ok visible '^Pelmora Settings$' || fail "the handed-over --settings opened no settings window"
import -window root "$out/settings-handed-over.png"
settings=$(visible '^Pelmora Settings$' | head -1)
xdotool windowactivate --sync "$settings" 2>/dev/null || xdotool windowfocus "$settings"
xdotool key Escape
until_ok gone '^Pelmora Settings$' || fail "Escape left the settings window open"
echo "a launch with an unreachable display handed --settings over and ended with 0"

# A frozen Pelmora: the request is delivered and waits; the launch says so and reports no failure.
kill -STOP "$app_pid"
"$app" --settings >"$work/out" 2>"$work/err"
rc=$?
[ $rc -eq 0 ] || { kill -CONT "$app_pid"; fail "--settings beside a frozen Pelmora ended with $rc: $(cat "$work/err")"; }
grep -q "busy" "$work/err" || { kill -CONT "$app_pid"; fail "the launch said on stderr: $(cat "$work/err")"; }
kill -CONT "$app_pid"
until_ok visible '^Pelmora Settings$' || fail "the frozen Pelmora did not open the settings once it ran again"
echo "beside a frozen Pelmora --settings ended with 0 and the window opened once it ran again"

"$app" --quit || fail "--quit reported a failure"
until_ok sh -c "! kill -0 $app_pid" || fail "--quit did not end the application"
exit 0
