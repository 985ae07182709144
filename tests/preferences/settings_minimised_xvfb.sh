#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# "Settings…" brings a minimised settings window back under a window manager (openbox): shown
# normal (WM_STATE), in front and with the keyboard focus.
# Run under xvfb-run and dbus-run-session.
# Usage: settings_minimised_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
for tool in openbox xprop xdotool xmessage; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
mkdir -p "$out"
rm -f "$out"/*.png
config=$(mktemp -d)
pid='' wm='' other=''
trap 'kill $pid $other $wm 2>/dev/null; wait $pid $other $wm 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config

. "$(dirname "$0")/settings_helpers.sh"
wm_state() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q "window state: $2"; }
active_is() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
on_top_is() { # the highest window in the stacking order, of those not kept above the others
    local w
    for w in $(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*# //; s/,/ /g' | tr ' ' '\n' | tac); do
        xprop -id "$w" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE && continue
        [ "$((w))" = "$1" ]
        return
    done
    return 1
}

openbox >/dev/null 2>&1 &
wm=$!
until_ok xprop -root _NET_SUPPORTING_WM_CHECK || fail "openbox did not start"
start_and_open_settings 'Settings$'
settings=$(visible 'Settings$' | head -1)
until_ok wm_state "$settings" Normal || fail "the settings window is not in the normal state"

xdotool windowminimize --sync "$settings" 2>/dev/null || xdotool windowminimize "$settings"
until_ok wm_state "$settings" Iconic || fail "openbox did not minimise the settings window"
# Another window in front, with the keyboard, as when the user went on elsewhere.
xmessage -name cover -geometry 900x700+500+150 "another window" &
other=$!
until_ok visible '^cover$' || until_ok visible 'xmessage' || fail "no other window"
sleep 0.5
import -window root "$out/minimised.png"

menu 3
until_ok wm_state "$settings" Normal || fail "Settings… left the window minimised"
until_ok active_is "$settings" || fail "the window came back without the keyboard focus"
until_ok on_top_is "$settings" || fail "the window came back behind another one"
sleep 1 # let it paint
import -window root "$out/back.png"
echo "Settings… brought the minimised window back: normal, in front, focused"
