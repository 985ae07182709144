#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A tray that comes after Pelmora, as at login when Pelmora and the panel start together: first an
# XEmbed tray (trayer, with and without an alpha channel), then a StatusNotifierWatcher stand-in
# on the session bus. Each time the C:\> window gives way to the icon, and comes back when the
# tray goes. The stand-in host reads the item as a panel would: the icon's pixels at every size,
# on a transparent background and without a theme name, and the menu, one entry of which it
# clicks.
# Run under xvfb-run and dbus-run-session.
# Usage: tray_late_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
here=$(cd "$(dirname "$0")" && pwd)
for tool in trayer xwininfo xdotool import convert; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.log
config=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
mkdir -m 0700 "$config/Pelmora"
# The welcome panel has been seen for this version.
printf '[General]\nPelmora_WelcomeVersion=%s\n' "$("$app" --version | awk '{print $NF}')" >"$config/Pelmora/Pelmora.conf"
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; cat "$out"/*.log 2>/dev/null; exit 1; }
# Waits up to $1 seconds for a command to succeed.
within() { local t=$1; shift; for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
stand_in() { xdotool search --onlyvisible --name '^C:\\>$'; }
no_stand_in() { ! stand_in; }
icon_window() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ {depth = match($0, /[^ ]/); next}
        depth && match($0, /[^ ]/) <= depth {exit} depth && /"Pelmora"/ {print $1; exit}' | grep .
}
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN {printf "%.1f", b - a}'; }

"$app" >"$out/app.log" 2>&1 &
pids+=($!)
within 20 stand_in || fail "no C:\\> window without a tray"

for transparent in true false; do
    trayer --edge top --align right --widthtype pixel --width 60 --heighttype pixel --height 24 \
        --transparent $transparent --alpha 0 --tint 0xbbbbbb --SetDockType true --expand false >/dev/null 2>&1 &
    tray=$!
    pids+=($tray)
    started=$(now)
    within 20 icon_window || fail "the icon did not move into the tray (transparent $transparent)"
    echo "XEmbed tray (transparent $transparent): icon after $(since "$started") s"
    within 10 no_stand_in || fail "the C:\\> window stayed beside the tray icon"
    sleep 1 # the icon's first paint
    picture=$out/late-tray-$transparent.png
    import -window "$(icon_window)" "$picture"
    colours=$(convert "$picture" -format %c histogram:info:- | grep -o '#[0-9A-F]\{6\}' | sort | tr '\n' ' ')
    others=$(tr ' ' '\n' <<<"$colours" | grep -v '^$\|#101010\|#F0F0F0' | wc -l)
    [[ "$colours" == *"#101010"*"#F0F0F0"* && $others -eq 1 ]] ||
        fail "the icon in the tray (transparent $transparent) is not the drawing on the panel: colours $colours"
    kill $tray
    wait $tray 2>/dev/null
    within 20 stand_in || fail "no C:\\> window after the tray went away (transparent $transparent)"
done

watch_log=$out/watcher.log
/usr/bin/python3 "$here/fake_tray_watcher.py" "$watch_log" "After 1 minute idle" &
watcher=$!
pids+=($watcher)
started=$(now)
within 20 grep -q '^registered ' "$watch_log" || fail "the item did not register with a watcher that came later"
echo "StatusNotifierWatcher: item registered after $(since "$started") s"
within 10 no_stand_in || fail "the C:\\> window stayed beside the StatusNotifierItem"
within 10 grep -q '^clicked ' "$watch_log" || fail "the stand-in host did not get through the menu"
grep -q "^icon name ''$" "$watch_log" || fail "the item names a theme icon instead of handing its pixels"
for size in 16 20 22 24 32 48; do
    grep -q "^pixmap ${size}x${size} crisp transparent$" "$watch_log" ||
        fail "no crisp ${size}-pixel icon on a transparent background"
done
! grep -q '^pixmap .* \(blurred\|opaque\)' "$watch_log" || fail "a pixmap is scaled or opaque"
grep -q '^menu Start Pelmora$' "$watch_log" || fail "the menu lacks Start Pelmora"
grep -q '^menu   After 5 minutes idle,checked$' "$watch_log" || fail "the idle submenu lacks its check mark"
within 10 grep -q '^Pelmora_IdleTimeout=60$' "$config/Pelmora/Pelmora.conf" ||
    fail "choosing \"After 1 minute idle\" in the tray's menu did not set the idle time"
kill $watcher
wait $watcher 2>/dev/null
within 20 stand_in || fail "no C:\\> window after the StatusNotifierWatcher went away"
echo "the item moved into each tray that came, and back to the C:\\> window when it went"
