#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The screen lock at EXIT and the show's care around lockers, on a virtual X server with stand-in
# lockers on a session bus of the test's own (which also stands in for the system bus, so the
# machine's real logind is never asked).
#   logind:  logind locks; nothing else is asked and no failure is told
#   mate:    logind takes the lock but never sets its hint; MATE's screen saver, asked next,
#            locks; it also got the screen-saver hold
#   silent:  a screen saver whose Lock never answers (as MATE's), yet locks
#   late:    a screen saver whose Lock answers only once the screen is locked, after 2 s (as KDE's)
#   command: the screen saver refuses the lock; the xflock4 command makes it lock, and its state
#            shows it
#   none:    nothing locks, though xflock4 ran: a notification says "Pelmora could not lock the
#            screen"
# Where a locker locks within its 5 s, screenshots every 50 ms from EXIT show no desktop: the
# show's window stays up black until the locker's own window lies over it.
#   gate:    a screen saver is active: no show starts until it ends
#   login:   with automatic start on and no show yet, MATE's screen saver, started after
#            Pelmora (as at login), gets the screen-saver hold, and xscreensaver (a stand-in of
#            its command) is told that the user is there while it is not blanked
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
for tool in xdotool import convert xsetroot; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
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
silent) lockers="saver:org.mate.ScreenSaver:silent notifications" ;;
late) lockers="saver:org.freedesktop.ScreenSaver:late notifications" ;;
command) lockers="saver:org.xfce.ScreenSaver:refuses notifications" ;;
none | grab | blank) lockers="notifications" ;;
gate) lockers="saver:org.xfce.ScreenSaver:active notifications" ;;
login) lockers="saver:org.mate.ScreenSaver" ;;
*) fail "unknown mode" ;;
esac
start_lockers() {
    FAKE_LOCK_COVER="$probe cover" /usr/bin/python3 "$here/fake_lockers.py" "$services" $lockers &
    fake=$!
    pids+=($fake)
    within 10 grep -q "lockers ready" "$services" || fail "the stand-in lockers did not start"
}
[ "$mode" = login ] || start_lockers

# The lock commands the application may find are only the test's own.
case $mode in
command) printf '#!/bin/sh\necho "xflock4 ran" >>"%s"\nkill -USR2 %s\n' "$services" "$fake" >"$work/bin/xflock4" ;;
none) printf '#!/bin/sh\necho "xflock4 ran" >>"%s"\n' "$services" >"$work/bin/xflock4" ;;
esac
[ -e "$work/bin/xflock4" ] && chmod +x "$work/bin/xflock4"
if [ "$mode" = login ]; then
    cat >"$work/bin/xscreensaver-command" <<EOF
#!/bin/sh
echo "xscreensaver-command \$*" >>"$services"
case "\$1" in
-time) echo "XScreenSaver 6.06: screen non-blanked since Sun Dec 27 08:00:00 2026 (hack #1)" ;;
-watch) exec sleep 1000 ;;
-lock) exit 1 ;;
esac
EOF
    chmod +x "$work/bin/xscreensaver-command"
    # No show by itself during the test.
    printf '[General]\nPelmora_IdleTimeout=300\n' >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"
fi
case $mode in logind | silent | late | command) frames=1 ;; *) frames= ;; esac
[ -n "$frames" ] && xsetroot -solid '#00ff00'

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

if [ "$mode" = login ]; then
    within 10 logged "App ready" || fail "Pelmora did not start"
    within 5 grep -q "xscreensaver-command -deactivate" "$services" || fail "xscreensaver was not held"
    start_lockers
    within 10 grep -q "inhibit org.mate.ScreenSaver .* Pelmora: Pelmora keeps the screen saver away" "$services" ||
        fail "MATE's screen saver, started after Pelmora, did not get the hold"
    show_visible >/dev/null && fail "a show started"
    echo "login: $(grep -o 'Screen saver .* started.*' "$debuglog" | head -1); xscreensaver told the user is there"
    exit 0
fi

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
[ -n "$frames" ] && frames_start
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
if [ -n "$frames" ]; then
    sleep 0.5
    frames_stop
    green=$(green_frames)
    [ "$green" -eq 0 ] || fail "$green of $(frame_count) frames from EXIT to the lock show the desktop: $(green_seen)"
fi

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
silent)
    within 5 logged "Screen locked by org.mate.ScreenSaver" || fail "the silent screen saver's lock was not seen"
    ;;
late)
    within 5 logged "Screen locked by org.freedesktop.ScreenSaver" || fail "the late screen saver's lock was not seen"
    ;;
command)
    within 5 logged "Screen locked by org.xfce.ScreenSaver" || fail "the lock xflock4 asked for was not seen"
    grep -q "xflock4 ran" "$services" || fail "xflock4 did not run"
    ;;
none)
    within 15 grep -q "notify Pelmora: Pelmora could not lock the screen" "$services" || fail "no notification"
    grep -q "xflock4 ran" "$services" || fail "xflock4 did not run"
    logged "Screen locked by" && fail "a lock was claimed: $(grep 'Screen locked by' "$debuglog")"
    ;;
esac
# While the screen is locked the screen saver is free again (to blank and sleep as the locker says).
[ "$mode" = none ] || [ "$mode" = command ] || within 5 logged "Desktop screen saver free again" ||
    fail "the screen-saver hold was kept while the screen was locked"
[ "$mode" = none ] || ! logged "failed" || fail "a failure was logged: $(grep failed "$debuglog")"
grep -q "^notify" "$services" && [ "$mode" != none ] && fail "a failure was told"
echo "$mode: $(grep -o 'Screen lock.*' "$debuglog" | tail -1)${frames:+; no desktop in $(frame_count) frames from EXIT}"
exit 0
