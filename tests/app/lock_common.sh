# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the lock tests (sourced): the application's own settings and debug log in $work, an
# idle time of one second, the private session bus standing in for the system bus too (so the
# machine's real logind is never asked), and the waits the tests use. Needs $work.
export XDG_CONFIG_HOME=$work/config PELMORA_DEBUG_LOG_DIR=$work/log
export DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
debuglog=$work/log/Pelmora_debug.log
mkdir -p "$XDG_CONFIG_HOME/Pelmora"
printf '[General]\nPelmora_IdleTimeout=1\n' >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"
# Processes started here end with the test; $work goes too unless $keep_work is set.
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; [ -n "${keep_work:-}" ] || rm -rf "$work"' EXIT

# Waits for a command to succeed: up to five times $1 seconds, since a busy machine only makes
# a pass slower.
within() { local end=$((SECONDS + $1 * 5)); shift; until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
show_visible() { xdotool search --onlyvisible --name '^Pelmora$'; }
logged() { grep -q -- "$1" "$debuglog"; }
# The whole screen every 50 ms from now until frames_stop (x11_probe frames, in $probe), then
# how many of those frames show any of the desktop's green background.
frames_start() {
    "$probe" frames 00ff00 >"$work/frames.txt" &
    frames_pid=$!
    pids+=($frames_pid)
}
frames_stop() { kill "$frames_pid" 2>/dev/null; wait "$frames_pid" 2>/dev/null; }
green_frames() { awk '$2 > 0' "$work/frames.txt" | wc -l; }
frame_count() { wc -l <"$work/frames.txt"; }
# "at <ms> ms: <pixels>" for the first frames with the desktop in them.
green_seen() { awk '$2 > 0 { printf "at %d ms: %d px; ", $1, $2 }' "$work/frames.txt" | head -c 300; }
# Types EXIT at the prompt of the show that has just come up, once its machine has started
# (keys before that are flushed): more machine starts than show ends in the log.
machine_started() { [ "$(grep -c "Config loaded: " "$debuglog")" -gt "$(grep -c "leaveDOS" "$debuglog")" ]; }
type_exit() {
    within 10 machine_started || fail "the show's machine did not start"
    xdotool type --delay 60 'exit'
    xdotool key Return
}
