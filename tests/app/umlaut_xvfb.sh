#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A German keyboard on a virtual X server: umlauts typed at the DOS prompt reach the machine
# as the characters themselves (the command log, which writes what the shell got, says so),
# and an exit password with an umlaut is accepted as typed. Run under xvfb-run.
# Usage: umlaut_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
command -v setxkbmap >/dev/null || { echo "setxkbmap missing: skipped"; exit 77; }
mkdir -p "$out"
config=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
mkdir -p "$config/Pelmora"
printf 'AutoRun=OFF\nLog=ON\nPassword=gr\xc3\xbc\xc3\x9fe\n' >"$config/Pelmora/pelm.cfg"
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }

setxkbmap de || { echo "no German layout: skipped"; exit 77; }
# A debug log of its own, to see when the show's machine has started (keys before are flushed).
export PELMORA_DEBUG_LOG_DIR=$config/log
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(windows)" -gt "$1" ]; }
"$app" >"$config/app.log" 2>&1 &
pid=$!
until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> window"
before=$(windows)
xdotool mousemove --window "$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)" 10 10 click 1
until_ok more_windows_than "$before" || fail "the C:\\> menu did not open"
xdotool key Down Return
until_ok xdotool search --onlyvisible --name '^Pelmora$' || fail "the show did not start"
until_ok grep -q "Config loaded: " "$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log" || fail "the show's machine did not start"
# On a busy machine xdotool now and then loses a key of a line it types (the log then holds a
# shorter line): a line that did not arrive whole is typed again; what arrives must be exact.
typed_echo() { grep -q "ECHO	Grüße äöü$" "$config/Pelmora/pelm.log" 2>/dev/null; }
logged_lines() {
    local n
    n=$(grep -c . "$config/Pelmora/pelm.log" 2>/dev/null)
    echo "${n:-0}"
}
more_logged_than() { [ "$(logged_lines)" -gt "$1" ]; }
for _ in 1 2 3; do
    before=$(logged_lines)
    xdotool type --delay 80 'echo Grüße äöü'
    xdotool key Return
    until_ok more_logged_than "$before"
    import -window root "$out/typed.png"
    typed_echo && break
done
typed_echo || fail "the machine got something else: $(cat "$config/Pelmora/pelm.log" 2>&1)"
show_gone() { ! xdotool search --onlyvisible --name '^Pelmora$'; }
# The same for the password: a refused one (a key lost) is typed again after the next EXIT.
for _ in 1 2 3; do
    xdotool type --delay 80 'exit'
    xdotool key Return
    sleep 0.5
    xdotool type --delay 80 'grüße'
    xdotool key Return
    end=$((SECONDS + 15))
    until show_gone >/dev/null 2>&1 || [ $SECONDS -ge $end ]; do sleep 0.2; done
    show_gone >/dev/null 2>&1 && break
done
show_gone >/dev/null 2>&1 || fail "the password typed with umlauts was refused"
echo "umlauts reached the prompt as typed; the password with umlauts was accepted"
