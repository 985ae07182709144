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
# Waits up to 10 s for a command to succeed.
until_ok() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
show_visible() { xdotool search --onlyvisible --name '^Pelmora$'; }
show_gone() { ! show_visible; }

"$app" &
pid=$!
until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
xdotool mousemove --window "$status" 10 10 click 1
sleep 0.5
import -window root "$out/menu.png"
xdotool key Down Return
until_ok show_visible || fail "the show window did not appear"
sleep 1.5
import -window root "$out/prompt.png"
"$check" "$out/prompt.png" "1:" "2:Microsoft(R) MS-DOS(R) Version 4.0" \
    "3:             (C)Copyright Microsoft Corp 1981-1994." "4:" "5:C:\\>?" "6:"
rc=$?
[ $rc -eq 0 ] || [ $rc -eq 77 ] || fail "banner and prompt not on the screen"
banner=$rc

xdotool type --delay 60 'ver'
xdotool key Return
sleep 1
import -window root "$out/ver.png"
if [ $banner -eq 0 ]; then
    "$check" "$out/ver.png" "5:C:\\>ver" "6:" "7:Microsoft(R) MS-DOS(R) Version 4.0" || fail "VER gave no output"
fi

xdotool type --delay 60 'exit'
xdotool key Return
until_ok show_gone || fail "the show window is still there after EXIT"
import -window root "$out/after-exit.png"
kill -0 "$pid" 2>/dev/null || fail "the application ended with the show"
until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "the status window is gone"
echo "show started, banner $([ $banner -eq 0 ] && echo seen || echo 'not checked: no font'), EXIT ended it, application still running"
[ $banner -eq 0 ] || exit 77
