#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The idle start on a virtual X server with a session bus, as a user would see it. A stand-in
# GNOME session lists every screen-saver hold, Pelmora's own among them.
#   start: with a short idle time in the user defaults (in seconds) and no input, the show
#          starts by itself;
#          typed keys go to the machine, EXIT ends the show and the keys count as use.
#   video: while a video player holds the screen saver away the show does not start; after it
#          stops, the idle time counts from that moment.
# Run under xvfb-run and dbus-run-session.
# Usage: idle_xvfb.sh start|video <pelmora> <screenshot_check> <artefact folder>
set -u
mode=$1 app=$2 check=$3 out=$4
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
mkdir -p "$config/Pelmora"
# Short, so the test waits seconds, not minutes; the idle check looks every 5 s.
idle=8
printf '[General]\nPelmora_IdleTimeout=%d\n' $idle >"$config/Pelmora/Pelmora.conf"

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; [ -f "$out/session.log" ] && cat "$out/session.log"; exit 1; }
# Waits for a command to succeed: up to five times $1 seconds, since a busy machine only makes
# a pass slower.
within() { local end=$((SECONDS + $1 * 5)); shift; until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
show_visible() { xdotool search --onlyvisible --name '^Pelmora$'; }
# Fails as soon as the show appears within $1 seconds (of the wall clock, however slowly the
# checks come round).
no_show_for() { local end=$((SECONDS + $1)); while [ $SECONDS -lt $end ]; do show_visible >/dev/null 2>&1 && return 1; sleep 0.5; done; }

/usr/bin/python3 "$here/fake_gnome_session.py" "$out/session.log" &
pids+=($!)
within 10 grep -q "session ready" "$out/session.log" || fail "the stand-in session did not start"

if [ "$mode" = video ]; then
    player_out=$(mktemp)
    /usr/bin/python3 "$here/fake_video_player.py" "Fake Video Player" >"$player_out" &
    player=$!
    pids+=($player)
    within 10 grep -q playing "$player_out" || fail "the video player did not start playing"
fi

"$app" &
app_pid=$!
pids+=($app_pid)
started=$(date +%s)
within 10 xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
sleep 1
import -window root "$out/welcome.png"
within 10 grep -q "inhibit .* Pelmora: Pelmora keeps the screen saver away" "$out/session.log" ||
    fail "Pelmora did not hold the screen saver away"

if [ "$mode" = start ]; then
    no_show_for $((idle - 2 - ($(date +%s) - started))) || fail "the show started before $idle s of idle time"
    within 20 show_visible || fail "the show did not start by itself after $idle s of idle time"
    echo "show started by itself $(($(date +%s) - started)) s after launch"
    # The screen is looked at until it shows what it should (or the check cannot read it).
    shows() {
        local picture=$1
        shift
        import -window root "$picture"
        "$check" "$picture" "$@"
        rc=$?
        [ $rc -eq 0 ] || [ $rc -eq 77 ]
    }
    within 10 shows "$out/idle-start.png" "2:Microsoft(R) MS-DOS(R) Version 4.0" "5:C:\\>?" ||
        fail "the idle show does not show the DOS prompt"

    # The first keys go to the machine.
    xdotool type --delay 60 'ver'
    xdotool key Return
    if [ $rc -eq 0 ]; then
        within 10 shows "$out/user-typed.png" "5:C:\\>ver" "7:Microsoft(R) MS-DOS(R) Version 4.0" ||
            fail "the typed command did not reach the machine"
        rc=0
    else
        sleep 1
        import -window root "$out/user-typed.png"
    fi
    xdotool type --delay 60 'exit'
    xdotool key Return
    within 10 sh -c '! xdotool search --onlyvisible --name "^Pelmora$"' || fail "EXIT did not end the show"
    kill -0 "$app_pid" 2>/dev/null || fail "the application ended with the show"
    # The keys just typed count as use: no show before the idle time has passed again.
    no_show_for $((idle - 3)) || fail "the show came back at once although keys were typed just now"
    echo "keys went to the machine, EXIT ended the show, typing counted as use"
    [ $rc -eq 0 ] || exit 77
    exit 0
fi

# video
no_show_for $((3 * idle)) || fail "the show started while a video played"
grep -q "inhibit .* Fake Video Player: Playing a video" "$out/session.log" || fail "the player's hold is not listed"
import -window root "$out/video-playing.png"
kill "$player"
within 10 grep -q "uninhibit .* Fake Video Player" "$out/session.log" || fail "the player's hold did not end"
stopped=$(date +%s)
no_show_for $((idle - 3)) || fail "the show started sooner than $idle s after the video stopped"
within 20 show_visible || fail "the show did not start after the video stopped"
echo "no show for $((3 * idle)) s of video; the show started $(($(date +%s) - stopped)) s after the video stopped"
import -window root "$out/after-video.png"
exit 0
