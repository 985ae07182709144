#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A session manager that lists 20 inhibitors and never answers their getters: the main thread
# never waits for it. Throughout the run the C:\> menu opens at once each time it is clicked,
# and at the end --quit ends the application at once. Each latency is printed; a freeze
# (the menu or the quit held up by the bus for seconds) fails.
# Run under xvfb-run and dbus-run-session.
# Usage: frozen_session_xvfb.sh <pelmora> <artefact folder> [seconds, 12 by default]
set -u
app=$1 out=$2 seconds=${3:-12}
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
mkdir -p "$out"
rm -f "$out"/*.png "$out"/session.log
config=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$config"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$config
mkdir -m 0700 "$config/Pelmora"
# No welcome panel over the status window, and no show by itself during the run.
printf '[General]\nPelmora_IdleTimeout=0\nPelmora_WelcomeVersion=%s\n' "$("$app" --version | awk '{print $NF}')" \
    >"$config/Pelmora/Pelmora.conf"
# A freeze, as opposed to a slow machine: the hung calls cost seconds each time.
freeze_ms=2000

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
within() { local end=$((SECONDS + $1 * 5)); shift; until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
now_ms() { date +%s%3N; }
# The application's mapped windows: the status window, and the menu while it is open.
windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }

/usr/bin/python3 "$here/fake_gnome_session.py" "$out/session.log" --silent 20 &
pids+=($!)
within 10 grep -q "session ready" "$out/session.log" || fail "the stand-in session did not start"

"$app" &
app_pid=$!
pids+=($app_pid)
within 20 xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
within 20 grep -q "held .* getter calls unanswered" "$out/session.log" || fail "Pelmora never asked the inhibitors"
closed=$(windows)

worst=0 opened=0
end=$(($(date +%s) + seconds))
while [ "$(date +%s)" -lt "$end" ]; do
    t0=$(now_ms)
    xdotool mousemove --window "$status" 10 10 click 1
    while [ "$(windows)" -le "$closed" ]; do
        [ $(($(now_ms) - t0)) -lt $((freeze_ms * 5)) ] || fail "the C:\\> menu did not open"
        sleep 0.02
    done
    took=$(($(now_ms) - t0))
    [ $took -gt $worst ] && worst=$took
    opened=$((opened + 1))
    [ $opened -eq 1 ] && import -window root "$out/menu.png"
    xdotool key Escape
    within 10 test "$(windows)" -le "$closed" || fail "the C:\\> menu did not close"
    [ $took -lt $freeze_ms ] || fail "the C:\\> menu took $took ms to open"
    sleep 0.3
done
held=$(grep -c "held .* getter calls unanswered" "$out/session.log")
echo "the C:\\> menu opened $opened times in $seconds s, the slowest after $worst ms ($held notes of unanswered getters)"

t0=$(now_ms)
"$app" --quit || fail "--quit reported a failure"
while kill -0 "$app_pid" 2>/dev/null; do
    [ $(($(now_ms) - t0)) -lt $((freeze_ms * 5)) ] || fail "the application did not end after --quit"
    sleep 0.02
done
took=$(($(now_ms) - t0))
[ $took -lt $freeze_ms ] || fail "--quit took $took ms to end the application"
echo "--quit ended the application after $took ms"
exit 0
