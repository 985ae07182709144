#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A whole ghost session of the Windows 95 guest in the application on a virtual X server: the
# ghost writer boots Windows 95 from the startup menu, its ghost mouse plays a script, and the
# screenshots (every 2 s, kept in the artefact folder) must show the teal desktop. Run under xvfb-run and dbus-run-session.
# Usage: ghost_xvfb.sh <pelmora> <artefact folder> [seconds]
set -u
app=$1 out=$2 seconds=${3:-150}
mkdir -p "$out"
rm -f "$out"/*.png
config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
mkdir -p "$config/Pelmora"
printf '# Pelmora\n#\nWarp=9\nAutoRun=ON\nAutoTypeStart=1\nAutoMix=4\nAutoLinux=Off\nAutoC64=Off\nAutoAtari=Off\nAutoQL=Off\nAutoWin95=Often\nSound=OFF\nLockOnExit=OFF\n' \
    > "$config/Pelmora/pelm.cfg"

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
# The share of teal (0, 128, 128) pixels in a screenshot, in per cent.
teal() { import -window root -depth 8 ppm:- | python3 -c '
import sys
d = sys.stdin.buffer.read()
parts = d.split(b"\n", 3)
w, h = map(int, parts[1].split())
px = parts[3]
n = sum(1 for i in range(0, len(px) - 2, 3 * 97) if px[i] == 0 and 120 <= px[i + 1] <= 136 and 120 <= px[i + 2] <= 136)
print(int(100 * n / (len(px) // (3 * 97))))'; }

"$app" &
pid=$!
until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows)" -gt "$1" ]; }
before=$(windows)
xdotool mousemove --window "$status" 10 10 click 1
until_ok more_windows_than "$before" || fail "the C:\\> menu did not open"
xdotool key Down Return
until_ok xdotool search --onlyvisible --name '^Pelmora$' || fail "the show window did not appear"
# Keep the real pointer still and out of the way: any motion would take the ghost's session over.
desktop=0
# For `seconds` of the wall clock, however long each look takes on a busy machine.
end=$((SECONDS + seconds))
for i in $(seq -w 1 $((seconds / 2))); do
    [ $SECONDS -lt $end ] || break
    sleep 2
    import -window root "$out/shot-$i.png"
    [ "$(teal)" -ge 30 ] && desktop=$((desktop + 1))
    # Seen long enough: the ghost is at work on the desktop.
    [ $desktop -ge 6 ] && break
done
[ $desktop -ge 3 ] || fail "the Windows 95 desktop was seen in only $desktop screenshots"
echo "Windows 95 desktop seen in $desktop screenshots"
