#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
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

. "$(dirname "$0")/settings_helpers.sh"

start_and_open_settings '^Pelmora Settings$'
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
