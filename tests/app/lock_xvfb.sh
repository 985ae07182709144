#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The screen lock at EXIT and the show's care around lockers, on a virtual X server with stand-in
# lockers on a session bus of the test's own (which also stands in for the system bus, so the
# machine's real logind is never asked).
#   logind:  logind locks; nothing else is asked and no failure is told
#   mate:    logind takes the lock but never sets its hint; MATE's screen saver, asked next,
#            locks; it also got the screen-saver hold
#   command: no lock service; the xflock4 command locks
#   none:    nothing locks: a notification says "Pelmora could not lock the screen"
#   gate:    a screen saver is active: no show starts until it ends
#   grab:    another program holds the keyboard: the show waits, its machine not started, until
#            the keyboard is free
#   blank:   the X server's own screen saver (xset s) stays away while the show runs (on a VNC
#            X server of its own: Xvfb ignores the screen saver's timeout)
# Run under xvfb-run and dbus-run-session.
# Usage: lock_xvfb.sh <mode> <pelmora> <x11_probe> <screenshot_check> <artefact folder>
set -u
mode=$1 app=$2 probe=$3 check=$4 out=$5
here=$(cd "$(dirname "$0")" && pwd)
/usr/bin/python3 -c 'import dbus, gi' 2>/dev/null || { echo "python3-dbus or python3-gi missing: skipped"; exit 77; }
for tool in xdotool import convert; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
mkdir -p "$out"
rm -f "$out"/*.png
work=$(mktemp -d)
. "$here/lock_common.sh"
services=$work/services.log
mkdir -p "$work/bin"

fail() {
    echo "FAIL ($mode): $*"
    import -window root "$out/failure.png" 2>/dev/null
    for f in "$services" "$debuglog"; do echo "--- $f"; tail -40 "$f" 2>/dev/null; done
    exit 1
}
no_show_for() { local end=$((SECONDS + $1)); while [ $SECONDS -lt $end ]; do show_visible >/dev/null 2>&1 && return 1; sleep 0.5; done; }

case $mode in
logind) lockers="login1 notifications" ;;
mate) lockers="login1:nohint saver:org.mate.ScreenSaver notifications" ;;
command | none | grab | blank) lockers="notifications" ;;
gate) lockers="saver:org.xfce.ScreenSaver:active notifications" ;;
*) fail "unknown mode" ;;
esac
/usr/bin/python3 "$here/fake_lockers.py" "$services" $lockers &
fake=$!
pids+=($fake)
within 10 grep -q "lockers ready" "$services" || fail "the stand-in lockers did not start"

# The lock commands the application may find are only the test's own.
if [ "$mode" = command ]; then
    printf '#!/bin/sh\necho "xflock4 ran" >>"%s"\n' "$services" >"$work/bin/xflock4"
    chmod +x "$work/bin/xflock4"
fi

if [ "$mode" = grab ]; then
    "$probe" grab-keyboard >"$work/grab.out" &
    grab=$!
    pids+=($grab)
    within 10 grep -q grabbed "$work/grab.out" || fail "the stand-in locker could not take the keyboard"
fi

if [ "$mode" = blank ]; then
    for tool in xset Xvnc; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
    Xvnc -displayfd 3 -geometry 1280x800 -depth 24 -SecurityTypes None -localhost -rfbport -1 \
        3>"$work/display" >"$work/xvnc.log" 2>&1 &
    pids+=($!)
    within 5 test -s "$work/display" || fail "no VNC X server"
    export DISPLAY=:$(cat "$work/display")
    # The probe sees the server's screen saver come on by itself...
    xset s 1 0
    within 5 sh -c '[ "$("$0" saver-state)" = on ]' "$probe" || fail "the X screen saver never came on"
    xset s reset
    # ...and with a timeout shorter than the time the show runs here, it must not.
    xset s 3 0
fi

env PATH="$work/bin" "$app" >"$work/app.log" 2>&1 &
pids+=($!)
within 10 xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"

if [ "$mode" = gate ]; then
    no_show_for 10 || fail "a show started while the screen saver was active"
    logged "Show not started: org.xfce.ScreenSaver holds the screen" || fail "the refusal was not logged"
    kill -USR1 "$fake"
    within 15 show_visible || fail "no show after the screen saver ended"
    echo "no show for 10 s while the screen saver was active; the show started once it ended"
    exit 0
fi

within 15 show_visible || fail "the show did not start by itself"

if [ "$mode" = blank ]; then
    sleep 6
    state=$("$probe" saver-state)
    import -window root "$out/show.png"
    [ "$state" = off ] || fail "the X screen saver is $state during the show"
    echo "the X screen saver stayed off for 6 s of show with a 3 s timeout"
    exit 0
fi

if [ "$mode" = grab ]; then
    within 10 logged "Keyboard not held yet: the show waits" || fail "the refused grab was not noticed"
    sleep 4
    logged "DOSLogic.startFresh" && fail "the machine ran while another program held the keyboard"
    import -window root "$out/waiting.png"
    kill "$grab"
    within 10 logged "Keyboard held: the show goes on" || fail "the grab was not asked for again"
    within 5 logged "DOSLogic.startFresh" || fail "the machine did not start once the keyboard was held"
    prompt_shown() {
        import -window root "$out/started.png"
        "$check" "$out/started.png" "5:C:\\>?"
        rc=$?
        [ $rc -eq 0 ] || [ $rc -eq 77 ]
    }
    within 10 prompt_shown || fail "no DOS prompt once the keyboard was held"
    echo "the show waited without its machine while the keyboard was held elsewhere, then started"
    exit 0
fi

type_exit
within 10 logged "leaveDOS" || fail "EXIT did not end the show"
if [ "$mode" = mate ]; then
    # While logind's hint is awaited the show window covers the desktop, black.
    within 5 logged "Locking the screen" || fail "no lock asked for"
    # Looked at until the black window is drawn; it must not go before that.
    black_show() {
        import -window root "$out/locking.png"
        [ "$(convert "$out/locking.png" -format '%[fx:maxima]' info:)" = 0 ]
    }
    end=$((SECONDS + 10))
    until black_show; do
        show_visible >/dev/null || fail "the show window went before the screen locked"
        [ $SECONDS -lt $end ] || fail "the window is not black while the screen locks"
        sleep 0.1
    done
    show_visible >/dev/null || fail "the show window went before the screen locked"
fi
within 10 sh -c '! xdotool search --onlyvisible --name "^Pelmora$"' || fail "the show window stayed up"
within 5 logged "Screen lock" || fail "no word on the lock"

case $mode in
logind)
    within 5 logged "Screen locked by logind" || fail "logind did not lock"
    grep -q "lock org" "$services" && fail "a screen saver was asked although logind locked"
    ;;
mate)
    within 5 logged "Screen locked by org.mate.ScreenSaver" || fail "MATE's screen saver did not lock"
    grep -q "^lock login1" "$services" || fail "logind was not asked first"
    grep -q "inhibit org.mate.ScreenSaver .* Pelmora: Pelmora keeps the screen saver away" "$services" ||
        fail "MATE's screen saver did not get the hold"
    ;;
command)
    within 5 logged "Screen locked by xflock4" || fail "xflock4 did not lock"
    grep -q "xflock4 ran" "$services" || fail "xflock4 did not run"
    ;;
none)
    within 5 grep -q "notify Pelmora: Pelmora could not lock the screen" "$services" || fail "no notification"
    ;;
esac
# While the screen is locked the screen saver is free again (to blank and sleep as the locker says).
[ "$mode" = none ] || [ "$mode" = command ] || within 5 logged "Desktop screen saver free again" ||
    fail "the screen-saver hold was kept while the screen was locked"
[ "$mode" = none ] || ! logged "failed" || fail "a failure was logged: $(grep failed "$debuglog")"
grep -q "^notify" "$services" && [ "$mode" != none ] && fail "a failure was told"
echo "$mode: $(grep -o 'Screen lock.*' "$debuglog" | tail -1)"
exit 0
