#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The show at fractional and whole scale factors: a screen grab of the prompt must equal, pixel
# for pixel, the machine's text screen scaled once, sharp-bilinear, to the screen's device pixels.
# On X11 (run under xvfb-run) or under a headless sway (which runs only as a user other than root).
# After a listing that scrolled the screen (by moves of the pixels shown) the grab must still be
# that picture, of the screen the headless machine shows after the same keys. The cursor must blink
# between its two pictures, each exact.
# Usage: scale_exact.sh x11|sway <pelmora> <screenshot_check> <artefact folder> <pelmora-script>
set -u
mode=$1 app=$(readlink -f "$2") check=$(readlink -f "$3") out=$4 script=$(readlink -f "$5")
scales="1.25 1.5 2"
mkdir -p "$out"
out=$(readlink -f "$out")
if [ "$mode" = sway ]; then
    for tool in sway grim; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
    if [ "$(id -u)" -eq 0 ]; then
        . "$(dirname "$(readlink -f "$0")")/../support/test-user.sh"
        stage_for_test_user "$app" "$check" "$script"
        run_as_test_user "$out" "$stage/scale_exact.sh" sway "$stage/pelmora" "$stage/$(basename "$check")" \
            "$stage/out" "$stage/$(basename "$script")"
    fi
fi

work=$(mktemp -d)
export PELMORA_DEBUG_LOG_DIR=$work/log
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; tail -20 "$work"/*.log "$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log" 2>/dev/null; exit 1; }
within() { local t=$1; shift; for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

if [ "$mode" = sway ]; then
    export XDG_RUNTIME_DIR=$work/runtime
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    export HOME=$work
    printf 'output HEADLESS-1 resolution 1920x1080\nxwayland disable\ndefault_border none\n' >"$work/sway.conf"
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    pids+=($!)
    socket_there() { compgen -G "$XDG_RUNTIME_DIR/wayland-*" && compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*"; }
    within 10 socket_there || fail "sway did not start"
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
    export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -1)
    export QT_QPA_PLATFORM=wayland
    grab() { grim "$1"; }
    # A new virtual keyboard's first keys can come before its keymap: a space erased goes first.
    type_line() { wtype -k space -k BackSpace -d 40 "$1" -k Return; }
    shown() { swaymsg -t get_tree | grep -q '"name": "Pelmora"'; }
else
    grab() { import -window root "$1"; }
    type_line() { xdotool type --delay 40 "$1" && xdotool key Return; }
    shown() { xdotool search --onlyvisible --name '^Pelmora$'; }
fi

banner=("2:Microsoft(R) MS-DOS(R) Version 4.0" "3:             (C)Copyright Microsoft Corp 1981-1994.")
matches() {
    grab "$1" 2>/dev/null && "$check" --exact "$1" 5,5 "${banner[@]}" "5:C:\\>" >"$1.txt"
}
# After VER: its output and a new prompt, drawn by the changed cells alone.
answered() {
    grab "$1" 2>/dev/null &&
        "$check" --exact "$1" 5,10 "${banner[@]}" "5:C:\\>ver" "7:${banner[0]#2:}" "8:${banner[1]#3:}" "10:C:\\>" >"$1.txt"
}
# A listing that scrolls the screen: the rows the machine shows after the same keys, without a window.
listing=(vol mem ver vol mem)
keys="ver"$'\n'
for line in "${listing[@]}"; do keys+="{IDLE 3}$line"$'\n'; done
mapfile -t shell_rows < <(printf '%s{IDLE 3}' "$keys" | PELMORA_DEBUG_LOG_DIR=$work/script-log "$script")
[ ${#shell_rows[@]} -eq 25 ] || fail "pelmora-script printed ${#shell_rows[@]} rows, not 25"
scrolled_rows=()
for i in "${!shell_rows[@]}"; do
    [ -n "${shell_rows[$i]}" ] && scrolled_rows+=("$((i + 1)):${shell_rows[$i]}") && last=$((i + 1))
done
# The cursor blinks: its two pictures take turns, each pixel for pixel, and keep taking them
# (four changes seen: a blink may be drawn one way at first and another way once it repeats).
blinks() {
    local was= now changes=0
    for _ in $(seq 80); do
        now=
        matches "$out/blink-$scale.png"
        grep -q 'cursor on: 0 pixels' "$out/blink-$scale.png.txt" && now=on
        grep -q 'cursor off: 0 pixels' "$out/blink-$scale.png.txt" && now=off
        [ -n "$now" ] || continue
        [ -n "$was" ] && [ "$now" != "$was" ] && changes=$((changes + 1))
        was=$now
        [ $changes -ge 4 ] && return 0
        sleep 0.1
    done
    return 1
}
scrolled() { grab "$1" 2>/dev/null && "$check" --exact "$1" "5,$last" "${scrolled_rows[@]}" >"$1.txt"; }
for scale in $scales; do
    export XDG_CONFIG_HOME=$work/config-$scale
    mkdir -p "$XDG_CONFIG_HOME/Pelmora"
    # The ghost stays away, so the prompt stays as it is.
    printf 'AutoRun=OFF\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg"
    QT_SCALE_FACTOR=$scale dbus-run-session -- "$app" --start >"$work/app-$scale.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    within 20 shown || fail "no show at scale $scale"
    # The first grabs may still show the screen filling; the prompt stays.
    within 15 matches "$out/prompt-$scale.png"
    rc=$?
    [ $rc -eq 0 ] || { [ -f "$out/prompt-$scale.png.txt" ] && grep -q 'check skipped' "$out/prompt-$scale.png.txt" && { echo "no font atlas: skipped"; exit 77; }; }
    cat "$out/prompt-$scale.png.txt"
    [ $rc -eq 0 ] || fail "at scale $scale the grab is not the picture scaled to device pixels"
    if [ "$scale" = 1.25 ]; then
        blinks || fail "at scale $scale the cursor does not show its two pictures in turn, each exactly"
        echo "$mode, scale $scale: the cursor blinks, each of its pictures exact"
    fi
    type_line ver
    within 15 answered "$out/ver-$scale.png"
    rc=$?
    cat "$out/ver-$scale.png.txt"
    [ $rc -eq 0 ] || fail "at scale $scale the screen after VER is not the picture scaled to device pixels"
    if [ "$scale" = 1.5 ]; then
        for line in "${listing[@]}"; do type_line "$line"; done
        within 15 scrolled "$out/scrolled-$scale.png"
        rc=$?
        cat "$out/scrolled-$scale.png.txt"
        [ $rc -eq 0 ] || fail "at scale $scale the screen scrolled by a listing is not the picture scaled to device pixels"
    fi
    echo "$mode, scale $scale: the grabs equal the sharp-bilinear picture at device size, before and after VER"
    # The bus's launcher and the application under it.
    pkill -TERM -P $app_pid 2>/dev/null
    kill $app_pid 2>/dev/null
    wait $app_pid 2>/dev/null
    within 10 eval '! shown' || fail "the show of scale $scale did not go"
done
