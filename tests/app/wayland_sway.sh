#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Pelmora on a Wayland desktop: a headless sway (which runs only as a user other than root),
# Qt's wayland platform, keys typed through the virtual-keyboard protocol. The show starts by
# itself after the idle time with the menu entry's app id, sway grants it the shortcuts inhibit,
# a typed command reaches the machine, EXIT ends the show, and a second show of the same
# application shows its screen.
# Usage: wayland_sway.sh <pelmora> <artefact folder>
set -u
app=$(readlink -f "$1") out=$2
for tool in sway swaymsg wtype; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
mkdir -p "$out"
out=$(readlink -f "$out")
user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    # sway refuses root: the test runs as a user of its own.
    . "$(dirname "$(readlink -f "$0")")/../support/test-user.sh"
    stage_for_test_user "$app"
    run_as_test_user "$out" "$stage/wayland_sway.sh" "$stage/pelmora" "$stage/out"
fi

work=$(mktemp -d)
# A debug log of this run's own, never the shared /tmp one.
export PELMORA_DEBUG_LOG_DIR=$work/log
debuglog=$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log
pids=()
# A session bus without the desktop portals, whose document store mounts a file system that
# outlives the bus.
private_bus_config() {
    mkdir -p "$1/services"
    for f in /usr/share/dbus-1/services/*.service; do
        case $(basename "$f") in org.freedesktop.portal.*) ;; *) ln -sf "$f" "$1/services/" ;; esac
    done
    sed "s|<standard_session_servicedirs */>|<servicedir>$1/services</servicedir>|" /usr/share/dbus-1/session.conf >"$1/bus.conf"
}
# Ends what the bus started and left behind: every process of ours with this variable.
end_bus_leftovers() {
    local p
    for p in $(pgrep -u "$(id -u)"); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "$1" && kill "$p" 2>/dev/null
    done
}
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; end_bus_leftovers "HOME=$work"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; for f in sway.log app.log log/Pelmora_debug.log; do echo "--- $f"; tail -30 "$work/$f"; done; exit 1; }
within() { local end=$((SECONDS + $1 * 5)); shift; until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME=$work XDG_CONFIG_HOME=$work/config
printf 'output HEADLESS-1 resolution 1280x720\nxwayland disable\n' >"$work/sway.conf"
WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
pids+=($!)
socket_there() { compgen -G "$XDG_RUNTIME_DIR/wayland-*" && compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*"; }
within 10 socket_there || fail "sway did not start"
export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -1)

idle=6
mkdir -p "$XDG_CONFIG_HOME/Pelmora"
printf '[General]\nPelmora_IdleTimeout=%d\n' $idle >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"
printf 'Log=ON\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg"
show_up() { swaymsg -t get_tree | grep -q '"name": "Pelmora"'; }

private_bus_config "$work"
# The bus's address is kept for the second show's start from the command line.
QT_QPA_PLATFORM=wayland dbus-run-session --config-file="$work/bus.conf" -- \
    sh -c 'printf %s "$DBUS_SESSION_BUS_ADDRESS" >"$1/bus.address"; exec "$2"' sh "$work" "$app" >"$work/app.log" 2>&1 &
pids+=($!)
within 10 grep -q "Wayland idle time from" "$debuglog" || fail "no word on the idle source"
grep -o "Wayland idle time from.*" "$debuglog" | head -1
grep -q "Wayland idle time from org_kde_kwin_idle\|Wayland idle time from ext-idle-notify-v1" "$debuglog" ||
    fail "sway's idle protocol was not taken"
started=$(date +%s)
# The welcome panel's tube shows its picture, lit text on black, where a surface without a buffer
# would leave a hole onto the desktop's grey.
panel_at() {
    swaymsg -t get_tree | python3 -c 'import json, sys
def walk(n):
    if n.get("name") == "Welcome to Pelmora":
        r, w = n["rect"], n["window_rect"]
        print(r["x"] + w["x"], r["y"] + w["y"])
        sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))
sys.exit(1)'
}
if command -v grim >/dev/null && command -v convert >/dev/null && command -v python3 >/dev/null; then
    within 10 panel_at || fail "no welcome panel"
    sleep 2 # switched on, the first lines written
    read -r px py < <(panel_at)
    grim "$out/welcome.png"
    [ "$(convert "$out/welcome.png" -crop "300x200+$((px + 100))+$((py + 30))" +repage \
        -format '%[fx:mean<0.2 && maxima.r>0.5]' info:)" = 1 ] || fail "the welcome panel's tube shows nothing"
    echo "the welcome panel's tube shows its picture"
fi
within $((idle + 20)) show_up || fail "the show did not start by itself after $idle s idle"
echo "show started by itself $(($(date +%s) - started)) s after launch"
# Every window belongs to the menu entry io.pelmora.Pelmora.desktop: that is its app id.
app_ids=$(swaymsg -t get_tree | grep -o '"app_id": "[^"]*"' | sort -u)
[ "$app_ids" = '"app_id": "io.pelmora.Pelmora"' ] || fail "the windows' app ids are $app_ids, not io.pelmora.Pelmora"
echo "app id io.pelmora.Pelmora"
# sway passes its shortcuts to the show without asking.
within 5 grep -q "shortcuts inhibited" "$debuglog" || fail "sway did not grant the shortcuts inhibit"
sleep 2
# Every wtype run is a new virtual keyboard whose first keys can arrive before its keymap (more
# so on a busy machine): a Shift press and release and a space erased by Backspace go first (lost
# or not, they leave the line empty), the command and Return follow in the same run, and a
# command that did not arrive whole is typed again.
typed_ver() { grep -q "	VER	" "$XDG_CONFIG_HOME/Pelmora/pelm.log" 2>/dev/null; }
for _ in 1 2 3; do
    wtype -M shift -m shift -k space -k BackSpace -d 40 ver -k Return
    within 5 typed_ver && break
done
typed_ver || fail "the typed VER did not reach the machine; the command log holds: $(cat "$XDG_CONFIG_HOME/Pelmora/pelm.log" 2>&1)"
show_gone() { ! swaymsg -t get_tree | grep -q '"name": "Pelmora"'; }
for _ in 1 2 3; do
    wtype -M shift -m shift -k space -k BackSpace -d 40 exit -k Return
    within 5 show_gone && break
done
show_gone || fail "EXIT did not end the show"
echo "typed keys reached the machine; EXIT ended the show"

# The second show of the same application shows its screen too: the prompt's grey text on
# black, not black alone.
command -v grim >/dev/null && command -v convert >/dev/null || { echo "grim or convert missing: second show not looked at"; exit 0; }
DBUS_SESSION_BUS_ADDRESS=$(cat "$work/bus.address") QT_QPA_PLATFORM=wayland timeout 20 "$app" --start >>"$work/app.log" 2>&1 ||
    fail "the second show could not be asked for"
within 10 show_up || fail "the second show did not start"
lit() { grim "$out/second-show.png" && [ "$(convert "$out/second-show.png" -format '%[fx:mean<0.1 && maxima.r>0.5]' info:)" = 1 ]; }
within 5 lit || fail "the second show of the application is black"
echo "the second show shows the screen"
