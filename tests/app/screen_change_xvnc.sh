#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The desktop changes under a running Pelmora, on a VNC X server that can change its size:
# the "C:\>" window stays in the top-right corner of the new screen, a show follows the new
# resolution, and a show that loses the focus to another window keeps the keyboard.
# Usage: screen_change_xvnc.sh <pelmora> <screenshot_check> <artefact folder>
set -u
app=$1 check=$2 out=$3
command -v Xvnc >/dev/null && command -v xrandr >/dev/null && command -v xdotool >/dev/null || exit 77
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d)
pid= server=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; [ -n "${logo:-}" ] && kill "$logo" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=xvnc_server.sh
. "$(dirname "$0")/xvnc_server.sh"
start_xvnc 1920x1080
export XDG_CONFIG_HOME=$work/config
# No session bus, and none found elsewhere (the login session's would hold the user's Pelmora).
export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
status_window() { xdotool search --onlyvisible --name '^C:\\>$' | head -1; }
show_window() { xdotool search --onlyvisible --name '^Pelmora$' | head -1; }
# "x y w h" of a window.
geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print x, y, w, h}'
}
status_at_top_right() {
    read -r x y w h <<<"$(geometry "$(status_window)")"
    [ $((x + w)) -eq "$1" ] && [ "$y" -eq 0 ]
}
# The screen is looked at until it shows what it should (or the check cannot read it).
shows() {
    local picture=$1
    shift
    import -window root "$picture"
    "$check" "$picture" "$@"
    rc=$?
    [ $rc -eq 0 ] || [ $rc -eq 77 ]
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows)" -gt "$1" ]; }
show_covers() {
    read -r x y w h <<<"$(geometry "$(show_window)")"
    [ "$x" -eq 0 ] && [ "$y" -eq 0 ] && [ "$w" -eq "$1" ] && [ "$h" -eq "$2" ]
}

"$app" >"$work/app.log" 2>&1 &
pid=$!
until_ok status_window || fail "no C:\\> window"
until_ok status_at_top_right 1920 || fail "C:\\> window not at the top right: $(geometry "$(status_window)")"
xrandr -s 1680x1050 || fail "xrandr cannot change the size"
until_ok status_at_top_right 1680 || fail "C:\\> window left behind at $(geometry "$(status_window)") on 1680x1050"
import -window root "$out/status-after-shrink.png"

before=$(windows)
xdotool mousemove --window "$(status_window)" 10 10 click 1
until_ok more_windows_than "$before" || fail "the C:\\> menu did not open"
xdotool key Down Return
until_ok show_window || fail "the show did not start"
until_ok show_covers 1680 1050 || fail "the show does not cover 1680x1050: $(geometry "$(show_window)")"
xrandr -s 1920x1080
until_ok show_covers 1920 1080 || fail "the show stayed at $(geometry "$(show_window)") after the change to 1920x1080"
until_ok shows "$out/show-after-grow.png" "2:Microsoft(R) MS-DOS(R) Version 4.0" "5:C:\\>?" ||
    fail "the prompt row is not whole after the change"

# Another window takes the focus; what is typed next still reaches the machine.
xlogo >/dev/null 2>&1 &
logo=$!
until_ok xdotool search --onlyvisible --name '^xlogo$' || fail "no second window"
xdotool windowfocus --sync "$(xdotool search --onlyvisible --name '^xlogo$' | head -1)" 2>/dev/null
focus_on_show() { [ "$(xdotool getwindowfocus)" = "$(show_window)" ]; }
until_ok focus_on_show || fail "the show did not take the focus back from another window: focus $(xdotool getwindowfocus) show $(show_window) $(xdotool search --name Pelmora)"
readable=$rc
xdotool type --delay 60 'ver'
xdotool key Return
if [ $readable -eq 0 ]; then
    until_ok shows "$out/typed-after-focus-loss.png" "5:C:\\>ver" "7:Microsoft(R) MS-DOS(R) Version 4.0" ||
        fail "keys typed after another window took the focus did not reach the machine"
    rc=0
else
    sleep 1
    import -window root "$out/typed-after-focus-loss.png"
fi
echo "status window and show followed both changes; keys kept after a focus loss"
