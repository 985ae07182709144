#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The show on a virtual X server, driven as a user would: click the "C:\>" status window, choose
# "Start Pelmora", see the banner and prompt, type a command, EXIT, and find the show window gone
# and the application still running. Run under xvfb-run and dbus-run-session.
# Usage: show_xvfb.sh <pelmora> <screenshot_check> <artefact folder>
set -u
app=$1 check=$2 out=$3
mkdir -p "$out"
rm -f "$out"/*.png
config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
# Waits for a command to succeed, up to a minute: a busy machine only makes it slower.
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
show_visible() { xdotool search --onlyvisible --name '^Pelmora$'; }
show_gone() { ! show_visible; }

"$app" &
pid=$!
until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows)" -gt "$1" ]; }
before=$(windows)
xdotool mousemove --window "$status" 10 10 click 1
until_ok more_windows_than "$before" || fail "the C:\\> menu did not open"
import -window root "$out/menu.png"
xdotool key Down Return
until_ok show_visible || fail "the show window did not appear"
# The screen is looked at until it shows what it should (or the check cannot read it).
shows() {
    local picture=$1
    shift
    import -window root "$picture"
    "$check" "$picture" "$@"
    rc=$?
    [ $rc -eq 0 ] || [ $rc -eq 77 ]
}
until_ok shows "$out/prompt.png" "1:" "2:Microsoft(R) MS-DOS(R) Version 4.0" \
    "3:             (C)Copyright Microsoft Corp 1981-1994." "4:" "5:C:\\>?" "6:" ||
    fail "banner and prompt not on the screen"
banner=$rc # 77: the check cannot read the screen here

xdotool type --delay 60 'ver'
xdotool key Return
if [ $banner -eq 0 ]; then
    until_ok shows "$out/ver.png" "5:C:\\>ver" "6:" "7:Microsoft(R) MS-DOS(R) Version 4.0" || fail "VER gave no output"
else
    sleep 1
    import -window root "$out/ver.png"
fi

xdotool type --delay 60 'exit'
xdotool key Return
until_ok show_gone || fail "the show window is still there after EXIT"
import -window root "$out/after-exit.png"
kill -0 "$pid" 2>/dev/null || fail "the application ended with the show"
until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "the status window is gone"
echo "show started, banner $([ $banner -eq 0 ] && echo seen || echo 'not checked: no font'), EXIT ended it, application still running"
[ $banner -eq 0 ] || exit 77
