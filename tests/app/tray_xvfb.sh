#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The icon in an XEmbed tray (trayer) on a virtual X server, on a light and on a dark panel of 16
# and 32 pixels: it fills its slot crisply, drawn for the slot's own size (only the panel's colour,
# the plate's and the letters' appear: nothing scaled into grey), and it is wide enough to read.
# Run under xvfb-run and dbus-run-session.
# Usage: tray_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
for tool in trayer xwininfo import convert; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
mkdir -p "$out"
rm -f "$out"/*.png
config=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
# The welcome panel has been seen for this version, so it does not cover the tray.
mkdir -m 0700 "$config/Pelmora"
printf '[General]\nPelmora_WelcomeVersion=%s\n' "$("$app" --version | awk '{print $NF}')" >"$config/Pelmora/Pelmora.conf"
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
# The icon's window: the one named Pelmora inside trayer's panel.
icon_window() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {depth = match($0, /[^ ]/); next}
        depth && match($0, /[^ ]/) <= depth {exit} depth && /"Pelmora"/ {print $1; exit}' | grep .
}

for panel in eeeeee 222222; do
    for height in 16 32; do
        trayer --edge top --align right --widthtype pixel --width 60 --heighttype pixel --height $height \
            --transparent true --alpha 0 --tint 0x$panel --SetDockType true --expand false >/dev/null 2>&1 &
        tray=$!
        pids+=($tray)
        until_ok xwininfo -name panel || fail "trayer did not start"
        "$app" >"$config/app.log" 2>&1 &
        app_pid=$!
        pids+=($app_pid)
        until_ok icon_window || { cat "$config/app.log"; fail "no icon in the $height-pixel tray"; }
        picture=$out/tray-$panel-$height.png
        # Looked at until its first paint is in: the panel's colour, the plate's, the letters'.
        crisp() {
            window=$(icon_window) || return 1
            import -window "$window" "$picture"
            colours=$(convert "$picture" -format %c histogram:info:- | grep -o '#[0-9A-F]\{6\}' | sort | tr '\n' ' ')
            others=$(tr ' ' '\n' <<<"$colours" | grep -v '^$\|#101010\|#F0F0F0' | wc -l)
            [[ "$colours" == *"#101010"*"#F0F0F0"* && $others -eq 1 ]]
        }
        until_ok crisp
        size=$(identify -format '%wx%h' "$picture")
        [[ "$colours" == *"#101010"*"#F0F0F0"* && $others -eq 1 ]] ||
            fail "the $size icon in the $height-pixel tray is not crisp: colours $colours"
        letters=$(convert "$picture" -fill black +opaque '#F0F0F0' -trim -format '%w' info:)
        [ "$letters" -ge $((${size%x*} * 2 / 3)) ] || fail "the letters of the $size icon are $letters pixels wide"
        echo "$height-pixel tray on #$panel: icon $size, letters $letters pixels wide, crisp"
        kill "$app_pid" "$tray"
        wait "$app_pid" "$tray" 2>/dev/null
        pids=()
    done
done
