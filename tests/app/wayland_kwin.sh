#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Pelmora under KWin, virtual with two outputs, on a session bus of its own; KWin's own screen
# locker answers there. Twice: on Qt's wayland platform, where the shortcuts inhibit is granted,
# and as on a desktop without Qt's wayland platform, through XWayland. Each time both outputs are
# black (spectacle's screenshot), and EXIT, typed through XWayland's test extension where the
# show is an X11 window and by the command line's --quit otherwise (KWin lets no ordinary
# client type), locks the screen through KWin with no "failed" line in the debug log.
# Usage: wayland_kwin.sh <pelmora> <artefact folder>
set -u
app=$(readlink -f "$1") out=$2
for tool in kwin_wayland spectacle Xwayland xdotool dbus-run-session gdbus convert; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
mkdir -p "$out"
out=$(readlink -f "$out")
if [ "$(id -u)" -eq 0 ]; then
    . "$(dirname "$(readlink -f "$0")")/../support/test-user.sh"
    # A copy drops kwin_wayland's file capabilities, which a plain user cannot use.
    stage_for_test_user "$app" "$(command -v kwin_wayland)"
    run_as_test_user "$out" "$stage/wayland_kwin.sh" "$stage/pelmora" "$stage/out"
fi
kwin=$(dirname "$(readlink -f "$0")")/kwin_wayland
[ -x "$kwin" ] || kwin=$(command -v kwin_wayland)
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
if [ -z "${PELMORA_KWIN_TEST_WORK:-}" ]; then
    # The bus's services see the test's home, so the home is made first.
    work=$(mktemp -d)
    export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_CONFIG_HOME/Pelmora"
    private_bus_config "$work"
    PELMORA_KWIN_TEST_WORK=$work dbus-run-session --config-file="$work/bus.conf" -- "$0" "$@"
    rc=$?
    end_bus_leftovers "PELMORA_KWIN_TEST_WORK=$work"
    rm -rf "$work"
    exit $rc
fi
work=$PELMORA_KWIN_TEST_WORK
export PELMORA_DEBUG_LOG_DIR=$work/log
debuglog=$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null' EXIT
fail() {
    echo "FAIL: $*"
    cp "$work"/kwin-*.log "$debuglog" "$out/" 2>/dev/null
    for f in kwin-wayland.log kwin-xwayland.log app-wayland.log app-xwayland.log log/Pelmora_debug.log; do echo "--- $f"; tail -25 "$work/$f"; done
    exit 1
}
within() { local t=$1; shift; for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
lines() { local n; n=$(grep -c "$1" "$2" 2>/dev/null); echo "${n:-0}"; }
# The debug log from line $1 on holds the text $2.
log_has() { tail -n +"$1" "$debuglog" 2>/dev/null | grep -q "$2"; }

# KWin starts a helper with the display names it made.
printf '#!/bin/sh\necho "$WAYLAND_DISPLAY $DISPLAY" >"%s/names"\n' "$work" >"$work/names.sh"
chmod +x "$work/names.sh"
kwin_pid=
start_kwin() {
    rm -f "$work/names"
    "$kwin" --virtual --output-count 2 --width 1280 --height 800 --socket "wayland-pelmora-$1" --xwayland \
        "$work/names.sh" >"$work/kwin-$1.log" 2>&1 &
    kwin_pid=$!
    pids+=($kwin_pid)
    within 20 test -s "$work/names" || fail "KWin did not start"
    read -r WAYLAND_DISPLAY DISPLAY <"$work/names"
    export WAYLAND_DISPLAY DISPLAY XDG_SESSION_TYPE=wayland
    [ -n "$DISPLAY" ] || fail "KWin started no XWayland"
}

printf 'Log=ON\nLockOnExit=ON\nAutoRun=OFF\nSaver=OFF\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg"
printf '[General]\nPelmora_IdleTimeout=0\n' >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"
# Black at the middle and near the far corners of both outputs.
points="640,400 1200,760 1920,400 2540,760"
both_black() {
    local f=$1 p v
    QT_QPA_PLATFORM=wayland spectacle -b -n -f -o "$f" >/dev/null 2>&1 || return 2
    for p in $points; do
        v=$(convert "$f[1x1+${p%,*}+${p#*,}]" -format '%[fx:int(255*max(r,max(g,b)))]' info: 2>/dev/null)
        [ -n "$v" ] && [ "$v" -le 24 ] || { echo "not black at $p ($v)"; return 1; }
    done
}
locked() { gdbus call --session --dest org.freedesktop.ScreenSaver --object-path /ScreenSaver \
    --method org.freedesktop.ScreenSaver.GetActive | grep -q true; }

# run <name> <the application to start>
run() {
    local name=$1 program=$2 from=$(($(lines "" "$debuglog") + 1))
    start_kwin "$name"
    "$program" >"$work/app-$name.log" 2>&1 &
    local pid=$!
    pids+=($pid)
    within 10 log_has $from "App ready" || fail "$name: Pelmora did not start"
    "$program" --start
    within 10 log_has $from "DOS fullscreen active" || fail "$name: the show did not start"
    sleep 2
    both_black "$out/kwin-$name.png" || fail "$name: the show does not cover both outputs"
    echo "$name: both outputs covered"
    if [ "$name" = xwayland ]; then
        xdotool type --delay 40 exit && xdotool key Return || fail "$name: EXIT not typed"
    else
        log_has $from "shortcuts inhibited" || fail "$name: KWin did not grant the shortcuts inhibit"
        "$program" --quit
    fi
    within 10 log_has $from "Screen locked by" || fail "$name: the show ended without the screen locked"
    locked || fail "$name: KWin's screen is not locked"
    grep "Screen locked by" "$debuglog" | tail -1 | sed 's/^\[[^]]*\] //'
    run_log=$(tail -n +$from "$debuglog")
    if grep -qi "failed" <<<"$run_log"; then fail "$name: a \"failed\" line: $(grep -i failed <<<"$run_log" | head -1)"; fi
    kill $pid $kwin_pid 2>/dev/null
    wait $pid $kwin_pid 2>/dev/null
}

run wayland "$app"
grep -q "wayland platform is not installed" "$debuglog" && fail "the wayland platform was there, yet not taken"

# The application beside a qt.conf whose plugin folder lacks the wayland platforms: as where
# qt6-wayland is not installed.
plugins=$(dirname "$(find /usr/lib -path '*qt6/plugins/platforms/libqxcb.so' 2>/dev/null | head -1)")
[ -d "$plugins" ] || fail "Qt's xcb platform not found"
mkdir -p "$work/xwayland/plugins/platforms"
for d in "$plugins"/../*; do [ "$(basename "$d")" = platforms ] || ln -s "$(readlink -f "$d")" "$work/xwayland/plugins/"; done
ln -s "$plugins/libqxcb.so" "$work/xwayland/plugins/platforms/"
cp "$app" "$work/xwayland/pelmora" && cp "$(dirname "$app")/pelmora-guard" "$work/xwayland/" && ln -s "$(dirname "$app")/Pelmora_Pelmora.bundle" "$work/xwayland/"
printf '[Paths]\nPlugins=%s\n' "$work/xwayland/plugins" >"$work/xwayland/qt.conf"
run xwayland "$work/xwayland/pelmora"
grep -c "wayland platform is not installed" <<<"$run_log" | grep -qx 1 || fail "XWayland was not said once in the debug log"
grep -q "Wayland idle time from ext-idle-notify-v1\|Wayland idle time from org_kde_kwin_idle" <<<"$run_log" ||
    fail "the Wayland idle time was not used through XWayland"
echo "KWin: both outputs covered, the show's end locked through KWin, on wayland and through XWayland"
