#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The show guard on a virtual X server with stand-in lockers on a session bus of the test's own
# (which also stands in for the system bus).
#   kill:          kill -9 of the application during a show: the guard locks through logind,
#                  gives the X screen saver its settings from before the show back, logs, leaves
#                  the note the next launch says once, and is gone
#   kill-password: lock on EXIT off but an EXIT password set: the guard locks all the same
#   kill-nolock:   lock on EXIT off and no password: nothing is locked, the rest as in kill
#   xkill:         the X server drops the application's connection (xkill): as in kill
#   clean [N]:     N EXITs and N --quit's (3 unless told) lock as they did without a guard, the
#                  guard does nothing and is gone after each
#   missing:       no guard beside the program: no show starts, and the log says why
# Run under xvfb-run and dbus-run-session.
# Usage: guard_xvfb.sh <mode> <pelmora> <artefact folder> [N]
set -u
mode=$1 app=$2 out=$3 rounds=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
for tool in xdotool xset pgrep; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
mkdir -p "$out"
work=$(mktemp -d)
. "$here/lock_common.sh"
services=$work/services.log
marker=$XDG_CONFIG_HOME/Pelmora/show-ended-unexpectedly
mkdir -p "$work/bin"
# Shows start only when asked (--start), so each round is quick.
printf '[General]\nPelmora_IdleTimeout=0\nPelmora_WelcomeVersion=%s\n' "$("$app" --version | awk '{print $NF}')" \
    >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"

fail() {
    echo "FAIL ($mode): $*"
    for f in "$services" "$debuglog" "$work/app.log"; do echo "--- $f"; tail -40 "$f" 2>/dev/null; done
    exit 1
}
now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }'; }
count() { grep -c -- "$1" "$2" 2>/dev/null || true; }
gone() { [ ! -e "/proc/$1" ]; }

case $mode in
kill-password) printf 'AutoRun=OFF\nLockOnExit=OFF\nPassword=guard\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg" ;;
kill-nolock) printf 'AutoRun=OFF\nLockOnExit=OFF\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg" ;;
*) printf 'AutoRun=OFF\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg" ;;
esac

# The user unlocks soon after each lock, so the next show may start.
/usr/bin/python3 "$here/fake_lockers.py" "$services" login1:unlocks notifications &
pids+=($!)
within 10 grep -q "lockers ready" "$services" || fail "the stand-in lockers did not start"

if [ "$mode" = missing ]; then
    # The program alone, with its resources but without its guard.
    mkdir "$work/alone"
    cp "$app" "$work/alone/pelmora"
    cp -r "$(dirname "$app")/Pelmora_Pelmora.bundle" "$work/alone/"
    app=$work/alone/pelmora
fi

launch() {
    env PATH="$work/bin" "$app" >>"$work/app.log" 2>&1 &
    apppid=$!
    pids+=($apppid)
    within 10 xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
}
# Starts a show and answers its guard's process id; returns once the show's prompt waits.
start_show() {
    local shows prompts
    shows=$(count "DOS fullscreen active" "$debuglog")
    prompts=$(count "editLine entered" "$debuglog")
    env PATH="$work/bin" "$app" --start >>"$work/app.log" 2>&1
    within 15 sh -c '[ "$(grep -c "DOS fullscreen active" "$0")" -gt "$1" ]' "$debuglog" "$shows" ||
        fail "no show started"
    within 10 show_visible || fail "the show window did not come up"
    guard=$(pgrep -P "$apppid" -x pelmora-guard)
    [ -n "$guard" ] || fail "no guard process watches the show"
    within 20 sh -c '[ "$(grep -c "editLine entered" "$0")" -gt "$1" ]' "$debuglog" "$prompts" ||
        fail "the show's prompt did not come"
}
type_exit_now() {
    xdotool type --delay 60 'exit'
    xdotool key Return
}

if [ "$mode" = missing ]; then
    launch
    env PATH="$work/bin" "$app" --start >>"$work/app.log" 2>&1
    within 10 logged "Show not started: the show guard could not start: .*pelmora-guard" ||
        fail "the missing guard was not said"
    show_visible >/dev/null && fail "a show started without its guard"
    echo "missing: $(grep -o 'Show not started: the show guard.*' "$debuglog" | head -1)"
    exit 0
fi

if [ "$mode" = clean ]; then
    launch
    for i in $(seq "$rounds"); do
        locks=$(count "^lock login1" "$services")
        start_show
        type_exit_now
        within 10 sh -c '[ "$(grep -c "^lock login1" "$0")" -gt "$1" ]' "$services" "$locks" || fail "EXIT $i did not lock"
        within 10 sh -c '! xdotool search --onlyvisible --name "^Pelmora$"' || fail "the show window stayed up after EXIT $i"
        within 10 gone "$guard" || fail "the guard of EXIT $i is still there"
        within 10 sh -c '[ "$(grep -c "^unlocked login1" "$0")" -gt "$1" ]' "$services" "$locks" || fail "no unlock after EXIT $i"
        [ "$(count "^lock login1" "$services")" -eq $((locks + 1)) ] || fail "EXIT $i locked more than once"
    done
    for i in $(seq "$rounds"); do
        locks=$(count "^lock login1" "$services")
        start_show
        env PATH="$work/bin" "$app" --quit >>"$work/app.log" 2>&1
        within 15 gone "$apppid" || fail "--quit $i did not end the application"
        gone "$guard" || fail "the guard of --quit $i is still there"
        within 10 sh -c '[ "$(grep -c "^unlocked login1" "$0")" -gt "$1" ]' "$services" "$locks" || fail "no unlock after --quit $i"
        [ "$(count "^lock login1" "$services")" -eq $((locks + 1)) ] || fail "--quit $i did not lock exactly once"
        launch
    done
    logged "Show guard" && fail "a guard acted after a clean end: $(grep 'Show guard' "$debuglog")"
    [ -e "$marker" ] && fail "a note of an unexpected end was left"
    [ "$(count "Screen locked by logind" "$debuglog")" -eq $((2 * rounds)) ] || fail "not every end was locked by logind"
    echo "clean: $rounds EXITs and $rounds --quit's each locked once by logind; no guard was left, none acted"
    exit 0
fi

# kill, kill-password, kill-nolock, xkill
[ "$mode" = xkill ] && { command -v xkill >/dev/null || { echo "xkill missing: skipped"; exit 77; }; }
xset s 300 60
launch
start_show
# Something changes the X screen saver during the show; the guard gives back what it was.
xset s 7 7
sleep 2
killed=$(now) dead=$apppid
if [ "$mode" = xkill ]; then
    xkill -id "$(xdotool search --onlyvisible --name '^Pelmora$' | head -1)" >/dev/null
    within 10 gone "$apppid" || fail "the application outlived its X connection"
else
    kill -9 "$apppid"
fi
if [ "$mode" = kill-nolock ]; then
    within 10 logged "Show guard: .*the screen is not locked" || fail "the guard did not say why it does not lock"
else
    within 10 grep -q "^locked login1" "$services" || fail "the session was not locked after the application died"
    locked_after=$(since "$killed")
    within 10 logged "Show guard: screen locked by logind" || fail "the guard did not log the lock"
fi
within 10 gone "$guard" || fail "the guard stayed after its work"
within 5 sh -c 'xset q | grep -q "timeout:  300    cycle:  60"' || fail "the X screen saver's settings were not given back: $(xset q | grep timeout)"
logged "Show guard: display settings given back: X screen saver" || fail "the guard did not log what it gave back"
[ -s "$marker" ] || fail "no note for the next launch"
if [ "$mode" = kill-nolock ]; then
    grep -q "^lock " "$services" && fail "something was locked with lock on EXIT off and no password"
fi

# The next launch says it once and takes the note away.
launch
within 10 logged "The last show ended unexpectedly: Pelmora (PID $dead)" || fail "the next launch did not say it"
[ -e "$marker" ] && fail "the note stayed after it was said"
cp "$debuglog" "$out/Pelmora_debug.log"
echo "$mode: ${locked_after:+locked ${locked_after} s after the application was ended; }$(grep -o 'Show guard: display.*' "$debuglog" | head -1)"
exit 0
