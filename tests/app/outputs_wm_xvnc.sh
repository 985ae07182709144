#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The show on two real RandR outputs (Xvnc makes one per screen of a VNC viewer's layout) under a
# real window manager, with its panel where the desktop has one: the show window lands full
# screen on the primary output and the black cover on the other, right from the start (nothing
# had to be put back); frames every 50 ms show none of the desktop's green background on any
# monitor while the show stands, and from the first frame after an output is added, after the
# primary output changes its resolution and after one output becomes two again, when each
# window is full screen on its output again.
#   marco:   MATE's window manager with mate-panel (which pushed a new full-screen window the
#            monitor's size onto the monitor without a panel)
#   xfwm4:   Xfce's, with xfce4-panel and its compositor
#   openbox: LXQt's, without a panel
# Usage: outputs_wm_xvnc.sh <wm> <pelmora> <x11_probe> <artefact folder>. Runs under dbus-run-session.
set -u
wm=$1 app=$2 probe=$3 out=$4
here=$(cd "$(dirname "$0")" && pwd)
case $wm in
marco) needs="marco mate-panel" ;;
xfwm4) needs="xfwm4 xfce4-panel" ;;
openbox) needs="openbox" ;;
*) echo "unknown window manager $wm"; exit 2 ;;
esac
for tool in Xvnc xrandr xdotool xprop xsetroot import /usr/bin/python3 $needs; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no private session bus (run under dbus-run-session)"; exit 77; }
mkdir -p "$out"
rm -f "$out"/*
work=$(mktemp -d)
pids=() server=
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; [ -n "$server" ] && kill "$server" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config PELMORA_DEBUG_LOG_DIR=$work/log HOME=$work/home
mkdir -p "$HOME" "$PELMORA_DEBUG_LOG_DIR"
debuglog=$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log

fail() {
    echo "FAIL ($wm): $*"
    import -window root "$out/failure.png" 2>/dev/null
    cp "$work/frames.txt" "$work/frames.err" "$debuglog" "$out/" 2>/dev/null
    for w in $(shows); do echo "window $w: $(geometry "$w") $(xprop -id "$w" _NET_WM_STATE)"; done
    xrandr --listmonitors
    grep -E "Screen|cover|landed|full screen|show window" "$debuglog" | tail -20
    exit 1
}
within() { local t=$1; shift; for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Lays out the outputs side by side; the frame counter hears of the new monitors first, so it
# counts them from their first frame.
screens() {
    local x=0 size
    for size in "$@"; do
        echo "$size+$x+0"
        x=$((x + ${size%x*}))
    done >"$work/monitors.new"
    mv "$work/monitors.new" "$work/monitors"
    /usr/bin/python3 "$here/xvnc_screens.py" "$work/vnc" "$@"
}
# The show's windows: named Pelmora, and larger than the icon the panel's tray holds.
shows() {
    local w
    for w in $(xdotool search --onlyvisible --name '^Pelmora$' 2>/dev/null); do
        [ "$(xdotool getwindowgeometry --shell "$w" | awk -F= '/^WIDTH=/{print $2}')" -gt 64 ] 2>/dev/null && echo "$w"
    done
}
shows_are() { [ "$(shows | wc -l)" -eq "$1" ]; }
# "x y w h" of a window, and whether the window manager holds it full screen.
geometry() {
    xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2}/^Y=/{y=$2}/^WIDTH=/{w=$2}/^HEIGHT=/{h=$2}END{print x, y, w, h}'
}
fullscreen() { xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN; }
# Every Pelmora window full screen, and together exactly on the given outputs ("WxH+X+Y" each).
on_outputs() {
    local want got=()
    for w in $(shows); do
        fullscreen "$w" || return 1
        read -r x y ww hh <<<"$(geometry "$w")"
        got+=("${ww}x$hh+$x+$y")
    done
    want=$(printf '%s\n' "$@" | sort)
    [ "$(printf '%s\n' "${got[@]}" | sort)" = "$want" ]
}
# The most desktop pixels a frame between two moments (ms of the wall clock) showed, and how many
# frames there were.
worst() { awk -v a="$1" -v b="$2" '$1 >= a && $1 <= b { if ($2 > d) d = $2; n++ } END { printf "%d %d\n", d, n }' \
    "$work/frames.txt"; }
no_desktop_between() {
    read -r desk n <<<"$(worst "$1" "$2")"
    [ "$n" -gt 0 ] || fail "no frames $3"
    [ "$desk" -eq 0 ] || fail "$desk desktop pixels $3"
}

# shellcheck source=xvnc_server.sh
. "$here/xvnc_server.sh"
start_xvnc 3840x1080
screens 1920x1080 1920x1080 || fail "Xvnc did not take two screens"
xrandr --output VNC-0 --primary || fail "no output VNC-0"
[ "$(xrandr --listmonitors | head -1)" = "Monitors: 2" ] || fail "not two outputs: $(xrandr --listmonitors)"
xsetroot -solid '#00ff00'

case $wm in
marco) marco --replace --composite >"$work/wm.log" 2>&1 & ;; # MATE composites by default
xfwm4) xfwm4 --replace --compositor=on >"$work/wm.log" 2>&1 & ;; # Xfce composites by default
openbox) openbox >"$work/wm.log" 2>&1 & ;;
esac
pids+=($!)
within 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' || fail "the window manager did not start"
case $wm in
marco) mate-panel >"$work/panel.log" 2>&1 & pids+=($!) ;;
xfwm4) xfce4-panel >"$work/panel.log" 2>&1 & pids+=($!) ;;
esac
# A panel shows in the work area it leaves.
[ "$wm" = openbox ] || within 15 sh -c 'xprop -root _NET_WORKAREA | grep -qv "= 0, 0, 3840, 1080"' ||
    fail "the panel did not come up"

"$probe" frames 00ff00 "$work/monitors" >"$work/frames.txt" 2>"$work/frames.err" &
pids+=($!)
within 5 test -s "$work/frames.txt" || fail "no frames: $(cat "$work/frames.err")"

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
within 15 grep -q "App ready" "$debuglog" || fail "Pelmora did not start"
"$app" --start || fail "--start was not taken"
within 10 on_outputs 1920x1080+0+0 1920x1080+1920+0 || fail "the show is not full screen on the two outputs"
placed=$(now_ms)
sleep 1.5
import -window root "$out/show.png"
grep -q "landed at" "$debuglog" && fail "a window had to be put back: $(grep 'landed at' "$debuglog")"
# From its first paint, which may come a frame after the window manager placed it.
no_desktop_between $((placed + 300)) "$(now_ms)" "while the show stood"

added=$(now_ms)
screens 1920x1080 1920x1080 1280x1024 || fail "Xvnc did not add a screen"
within 10 on_outputs 1920x1080+0+0 1920x1080+1920+0 1280x1024+3840+0 || fail "no cover on the added output"
sleep 1
import -window root "$out/added.png"
# From the first frame: the backdrop stands where the new output comes before its cover does.
no_desktop_between "$added" "$(now_ms)" "after an output was added"

changed=$(now_ms)
screens 1600x900 1920x1080 1280x1024 || fail "Xvnc did not change the resolution"
within 10 on_outputs 1600x900+0+0 1920x1080+1600+0 1280x1024+3520+0 ||
    fail "the show did not follow the new resolution"
sleep 1
import -window root "$out/changed.png"
no_desktop_between "$changed" "$(now_ms)" "after the resolution changed"

# One 1600x900 output, then two 1920x1080 again (where Xfce once left the show without its
# full-screen state, under its panels).
screens 1600x900 || fail "Xvnc did not take one screen"
within 10 on_outputs 1600x900+0+0 || fail "the show did not follow the single output"
again=$(now_ms)
screens 1920x1080 1920x1080 || fail "Xvnc did not take two screens again"
within 10 on_outputs 1920x1080+0+0 1920x1080+1920+0 || fail "the show did not come back on two outputs"
sleep 1
import -window root "$out/two-again.png"
no_desktop_between "$again" "$(now_ms)" "after the two outputs came back"
mends=$(grep -c "no longer full screen\|landed at" "$debuglog") # before the one asked for below

# Whatever takes the show out of full screen, it is full screen again within its next checks.
main=$(for w in $(shows); do [ "$(geometry "$w")" = "0 0 1920 1080" ] && echo "$w"; done | head -1)
[ -n "$main" ] || fail "no show window on the primary output"
"$probe" unfullscreen "$main"
within 5 grep -q "The show window .*\(is no longer full screen\|landed at\)" "$debuglog" ||
    fail "the window manager left it full screen, or the mend was not logged"
within 5 on_outputs 1920x1080+0+0 1920x1080+1920+0 || fail "the show was not made full screen again"

"$app" --quit || fail "--quit was not taken"
cp "$work/frames.txt" "$debuglog" "$out/" 2>/dev/null
echo "$wm: placed right at once; no desktop pixel in $(wc -l <"$work/frames.txt") frames during the show and" \
    "from the first frame of each change; $mends windows mended after the changes; full screen again after" \
    "being taken out of it"
exit 0
