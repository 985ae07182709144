#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The welcome panel over a light backdrop under a compositor (xcompmgr): the desktop shows around
# its monitor and caption, also once the compositor has gone away while the panel is up (no black
# rectangle), and at scale 2 on a 1080-line screen the whole panel stays on the screen.
# Run under xvfb-run (1920x1080), without a session bus.
# Usage: welcome_compositor_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
for tool in xcompmgr display import convert; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "${config:-/nonexistent}"' EXIT
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
within() { local t=$1; shift; for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
# The colour of one pixel of the screen, as #RRGGBB.
pixel() { convert "$1" -format "%[hex:p{$2,$3}]" info:- | cut -c1-6 | sed 's/^/#/'; }
# The pixel is the backdrop's colour, or that colour under the monitor's faint shadow.
backdrop_at() {
    local c r g b
    c=$(pixel "$1" "$2" "$3")
    r=$((16#${c:1:2})) g=$((16#${c:3:2})) b=$((16#${c:5:2}))
    ((r >= 0x3a - 24 && r <= 0x3a && g >= 0x6e - 24 && g <= 0x6e && b >= 0xa5 - 24 && b <= 0xa5))
}

convert -size 1920x1080 xc:'#3a6ea5' "$out/backdrop.png"
display -geometry 1920x1080+0+0 -backdrop -background '#3a6ea5' "$out/backdrop.png" &
pids+=($!)
sleep 1

for scale in 1 2; do
    config=$(mktemp -d)
    export XDG_CONFIG_HOME=$config PELMORA_DEBUG_LOG_DIR=$config
    xcompmgr &
    compositor=$!
    pids+=($compositor)
    sleep 0.5
    QT_SCALE_FACTOR=$scale "$app" >"$out/app-$scale.log" 2>&1 &
    app_pid=$!
    pids+=($app_pid)
    within 30 grep -q "Welcome panel shown" "$config/Pelmora_debug.log" || fail "no welcome panel at scale $scale"
    line=$(grep "Welcome panel shown" "$config/Pelmora_debug.log")
    read -r width height x y < <(sed 's/.*at (\([0-9.]*\), \([0-9.]*\)), origin (\([-0-9.]*\), \([-0-9.]*\)).*/\1 \2 \3 \4/' <<<"$line")
    echo "scale $scale: panel ${width}x${height} at ($x, $y)"
    awk -v y="$y" -v h="$height" -v s="$scale" 'BEGIN {exit !(y >= 0 && (y + h) * s <= 1080 + 0.5)}' ||
        fail "at scale $scale the panel (${height} high at ${y}) does not fit the 1080 lines"
    # A point in the panel's left margin, beside the monitor: the desktop's own colour there.
    px=$(awk -v x="$x" -v s="$scale" 'BEGIN {printf "%d", (x + 20) * s}')
    py=$(awk -v y="$y" -v s="$scale" 'BEGIN {printf "%d", (y + 300) * s}')
    # Low in the tube, right of the middle, where the demonstration writes nothing yet.
    tx=$(awk -v x="$x" -v w="$width" -v s="$scale" 'BEGIN {printf "%d", (x + 70 + 0.75 * (w - 140)) * s}')
    ty=$(awk -v y="$y" -v w="$width" -v s="$scale" 'BEGIN {printf "%d", (y + 25 + 0.85 * 0.75 * (w - 190)) * s}')
    sleep 1.5 # faded in
    import -window root "$out/composited-$scale.png"
    backdrop_at "$out/composited-$scale.png" "$px" "$py" ||
        fail "under the compositor the desktop does not show beside the monitor (scale $scale): $(pixel "$out/composited-$scale.png" "$px" "$py")"
    # Faded in all the way: the dark tube lets none of the desktop through.
    tube=$(pixel "$out/composited-$scale.png" "$tx" "$ty")
    ((16#${tube:1:2} <= 0x10 && 16#${tube:3:2} <= 0x10 && 16#${tube:5:2} <= 0x10)) ||
        fail "the panel has not faded in all the way (scale $scale): the tube shows $tube"
    kill $compositor
    wait $compositor 2>/dev/null
    sleep 1
    import -window root "$out/uncomposited-$scale.png"
    backdrop_at "$out/uncomposited-$scale.png" "$px" "$py" ||
        fail "once the compositor went, the panel stands on a black rectangle (scale $scale)"
    kill $app_pid
    wait $app_pid 2>/dev/null
    rm -rf "$config"
done
echo "the desktop shows around the panel with and without the compositor, and at scale 2 it fits"
