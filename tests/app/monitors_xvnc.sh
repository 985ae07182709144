#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Two monitors on a VNC X server (RandR monitors set with xrandr), a desktop panel of 30 pixels
# along the top (the work area a window manager would publish): the C:\> window and the welcome
# panel stay on the primary monitor under that panel; a second launch leaves the one C:\> window
# and hands --start to the first instance; during the show neither monitor shows
# any of the desktop (a green root window and a window on the second monitor), also after the
# second monitor is swapped for another one mid-show; --quit ends it all.
# Usage: monitors_xvnc.sh <pelmora> <artefact folder>. Runs under dbus-run-session.
set -u
app=$1 out=$2
for tool in Xvnc xrandr xprop xdotool xsetroot xlogo import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no private session bus (run under dbus-run-session)"; exit 77; }
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d)
pid='' server='' logo=''
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$logo" ] && kill "$logo" 2>/dev/null; [ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT

# shellcheck source=xvnc_server.sh
. "$(dirname "$0")/xvnc_server.sh"
start_xvnc 3840x1080
export XDG_CONFIG_HOME=$work/config

fail() {
    echo "FAIL: $*"
    import -window root "$out/failure.png" 2>/dev/null
    [ -n "${PELMORA_DEBUG_LOG_DIR:-}" ] && tail -20 "$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log" 2>/dev/null
    exit 1
}
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
windows_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | wc -l; }
# Pelmora's visible windows of that title: the show window and one black cover per other monitor.
show_windows_are() { [ "$(windows_named '^Pelmora$')" -eq "$1" ]; }
# Pixels of the colour in a part of a screenshot.
count_colour() { convert "$1" -crop "$2" +repage -alpha off -fill black +opaque "$3" -fill white -opaque "$3" \
    -colorspace gray -format '%[fx:round(mean*w*h)]' info:; }
brightest() { convert "$1" -crop "$2" +repage -alpha off -format '%[max]' info:; }

# The output's monitor on the left, primary; a second, output-less monitor on the right.
{ xrandr --setmonitor left 1920/508x1080/286+0+0 VNC-0 >/dev/null &&
    xrandr --setmonitor right 1920/508x1080/286+1920+0 none >/dev/null &&
    xrandr --output VNC-0 --primary; } || fail "xrandr cannot set two monitors"
xsetroot -solid '#00ff00'
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 30, 3840, 1050"
xlogo -geometry 600x400+2500+300 >/dev/null 2>&1 &
logo=$!
until_ok xdotool search --onlyvisible --name '^xlogo$' || fail "no window on the second monitor"

"$app" >"$work/app.log" 2>&1 &
pid=$!
status_shown() { [ "$(windows_named '^C:\\>$')" -ge 1 ]; }
until_ok status_shown || fail "no C:\\> window"
# "x y w h" of a window.
geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print x, y, w, h}'
}
read -r x y w h <<<"$(geometry "$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)")"
if [ "$y" -lt 30 ] || [ $((x + w)) -gt 1920 ]; then
    fail "the C:\\> window at $x,$y ${w}x$h is not in the primary monitor's work area"
fi
welcome_shown() { xdotool search --onlyvisible --name '^Welcome to Pelmora$'; }
until_ok welcome_shown || fail "no welcome panel at the first launch"
read -r x y w h <<<"$(geometry "$(welcome_shown | head -1)")"
# The monitor widget, 460 wide, sits 70 inside the panel's sides.
if [ "$y" -lt 30 ] || [ $((y + h)) -gt 1080 ] || [ $((x + 70)) -lt 0 ] || [ $((x + 70 + 460)) -gt 1920 ]; then
    fail "the welcome panel at $x,$y ${w}x$h is not in the primary monitor's work area"
fi
"$app" >"$work/second.log" 2>&1 || fail "a second launch failed: $(cat "$work/second.log")"
sleep 1
[ "$(windows_named '^C:\\>$')" -eq 1 ] || fail "$(windows_named '^C:\\>$') C:\\> windows after a second launch"
kill -0 "$pid" || fail "the first instance is gone"

"$app" --start || fail "--start was not taken"
until_ok show_windows_are 2 || fail "the show has $(windows_named '^Pelmora$') windows, not the show and one cover"
# Looked at until the show is drawn: no desktop pixel, a black second monitor, DOS text (with
# `lit` at least that many light grey pixels on the primary one).
show_drawn() {
    import -window root "$1"
    green=$(count_colour "$1" 3840x1080+0+0 '#00ff00')
    right=$(brightest "$1" 1920x1080+1920+0)
    lit=$(count_colour "$1" 1920x1080+0+0 '#aaaaaa')
    [ "$green" -eq 0 ] && [ "$right" -eq 0 ] && [ "$lit" -gt "$2" ]
}
until_ok show_drawn "$out/show.png" 100
convert "$out/show.png" -crop 1920x1080+0+0 +repage "$out/show-left.png"
convert "$out/show.png" -crop 1920x1080+1920+0 +repage "$out/show-right.png"
[ "$green" -eq 0 ] || fail "$green pixels of the desktop's background show during the show"
[ "$right" -eq 0 ] || fail "the second monitor is not black during the show (brightest value $right)"
[ "$lit" -gt 100 ] || fail "no light grey DOS text on the primary monitor ($lit pixels)"

# The second monitor goes and another one comes in its place while the show runs.
xrandr --delmonitor right >/dev/null || fail "xrandr cannot remove the monitor"
until_ok show_windows_are 1 || fail "the cover of a removed monitor stayed"
xsetroot -solid '#00ff00'
xrandr --setmonitor other 1920/508x1080/286+1920+0 none >/dev/null || fail "xrandr cannot add a monitor"
until_ok show_windows_are 2 || fail "an added monitor got no cover"
until_ok show_drawn "$out/show-after-swap.png" -1
[ "$green" -eq 0 ] || fail "$green pixels of the desktop show after the monitors changed"
[ "$right" -eq 0 ] || fail "the added monitor is not black (brightest value $right)"

"$app" --quit || fail "--quit was not taken"
for _ in $(seq 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "--quit did not end the running instance"
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || fail "the first instance ended with $rc"
[ "$(windows_named '^Pelmora$')" -eq 0 ] || fail "a cover outlived the show"
echo "one instance; the show and one black cover per other monitor, following a swap; no desktop pixel"
