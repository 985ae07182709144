#!/usr/bin/env bash
# The settings window in the running application on a virtual X server: "Settings…" from the
# C:\> status window opens it, Escape closes it, and a show started while it is open closes it.
# Run under xvfb-run and dbus-run-session.
# Usage: settings_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
mkdir -p "$out"
rm -f "$out"/*.png
config=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
visible() { xdotool search --onlyvisible --name "$1"; }
gone() { ! visible "$1"; }
menu() { # opens the status menu and picks the entry `$1` steps down
    local status
    status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
    xdotool mousemove --window "$status" 10 10 click 1
    sleep 0.5
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
}

"$app" &
pid=$!
until_ok visible '^C:\\>$' || fail "no C:\\> status window"
sleep 1
menu 3 # Start Pelmora, the auto-start submenu, Settings…
until_ok visible '^Pelmora Settings$' || fail "Settings… opened no window"
sleep 1
import -window root "$out/settings-open.png"
settings=$(visible '^Pelmora Settings$' | head -1)
xdotool windowactivate --sync "$settings" 2>/dev/null || xdotool windowfocus "$settings"
xdotool key Escape
until_ok gone '^Pelmora Settings$' || fail "Escape left the settings window open"

menu 3
until_ok visible '^Pelmora Settings$' || fail "Settings… did not open the window again"
menu 1 # Start Pelmora
until_ok visible '^Pelmora$' || fail "the show did not start"
until_ok gone '^Pelmora Settings$' || fail "the show started with the settings window open"
sleep 1
import -window root "$out/show.png"
xdotool type --delay 60 'exit'
xdotool key Return
until_ok gone '^Pelmora$' || fail "EXIT did not end the show"
echo "Settings… opened the window, Escape closed it, a starting show closed it"
