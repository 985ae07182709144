#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Pelmora under GNOME Shell, headless with two virtual monitors, on a session bus of its own, with
# an EXIT password. Keys come through GNOME's remote desktop service as a person types them. With
# the shortcuts inhibit granted or refused in the permission store beforehand, once with the
# overview closed and once open when the show starts: after Super, Alt+Tab, Alt+F2 and
# Ctrl+Alt+T either the keys still reach the show (no lock asked, typed VER arrives) or the
# session lock is asked within 0.5 s with the machine stopped. A screenshot 1 s after each key
# that reached the show shows the black show and cover, never the overview. GNOME Shell without
# its display manager does not lock: the lock requests are seen on the bus, and after them the
# overview must go again and the cover stand.
# ASKED stores nothing: GNOME asks at the first show, and the test answers Allow as a person would.
# Usage: wayland_gnome.sh <pelmora> <artefact folder> GRANTED|DENIED|ASKED
set -u
app=$(readlink -f "$1") out=$2 answer=${3:-GRANTED}
here=$(dirname "$(readlink -f "$0")")
for tool in gnome-shell gnome-screenshot dbus-run-session dbus-daemon dbus-monitor gdbus convert /usr/bin/python3; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
/usr/bin/python3 -c 'from gi.repository import Gio' 2>/dev/null || { echo "python3-gi missing: skipped"; exit 77; }
mkdir -p "$out"
out=$(readlink -f "$out")
if [ "$(id -u)" -eq 0 ]; then
    # GNOME Shell runs as a user, as the sway test does: a user of its own, made here once.
    . "$here/../support/test-user.sh"
    stage_for_test_user "$app" "$here/gnome_remote_keys.py" "$here/../../Sources/app/io.pelmora.Pelmora.desktop"
    run_as_test_user "$out" "$stage/wayland_gnome.sh" "$stage/pelmora" "$stage/out" "$answer"
fi
desktop_entry=$here/io.pelmora.Pelmora.desktop
[ -f "$desktop_entry" ] || desktop_entry=$here/../../Sources/app/io.pelmora.Pelmora.desktop
# A session bus without the desktop portals, whose document store mounts a file system that
# outlives the bus.
private_bus_config() {
    mkdir -p "$1/services"
    for f in /usr/share/dbus-1/services/*.service; do
        case $(basename "$f") in org.freedesktop.portal.*) ;; *) ln -sf "$f" "$1/services/" ;; esac
    done
    sed "s|<standard_session_servicedirs */>|<servicedir>$1/services</servicedir>|" /usr/share/dbus-1/session.conf >"$1/bus.conf"
}
# Ends what the bus started and left behind: every process of ours with this variable.
end_bus_leftovers() {
    local p
    for p in $(pgrep -u "$(id -u)"); do
        tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qxF "$1" && kill "$p" 2>/dev/null
    done
}
if [ -z "${PELMORA_GNOME_TEST_WORK:-}" ]; then
    # A session bus of the test's own, which GNOME Shell, the permission store and Pelmora share;
    # the services it starts see the test's home, so the home is made first.
    work=$(mktemp -d)
    export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
    export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    mkdir -p "$XDG_DATA_HOME/applications" "$XDG_CONFIG_HOME/Pelmora"
    # GNOME Shell finds Pelmora's windows by their app id in its menu entry, before it starts.
    sed "s|^Exec=.*|Exec=$app|" "$desktop_entry" >"$XDG_DATA_HOME/applications/io.pelmora.Pelmora.desktop"
    private_bus_config "$work"
    PELMORA_GNOME_TEST_WORK=$work dbus-run-session --config-file="$work/bus.conf" -- "$0" "$@"
    rc=$?
    end_bus_leftovers "PELMORA_GNOME_TEST_WORK=$work"
    rm -rf "$work"
    exit $rc
fi
work=$PELMORA_GNOME_TEST_WORK
export PELMORA_DEBUG_LOG_DIR=$work/log
debuglog=$PELMORA_DEBUG_LOG_DIR/Pelmora_debug.log
pids=()
cleanup() {
    [ -n "${keys_pid:-}" ] && kill "$keys_pid" 2>/dev/null
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*"
    gnome-screenshot -f "$out/gnome-failure.png" 2>/dev/null
    cp "$work/shell.log" "$work/log/Pelmora_debug.log" "$XDG_CONFIG_HOME/Pelmora/"pelm.* "$out/" 2>/dev/null
    cp "$work/app.log" "$work/monitor.log" "$out/" 2>/dev/null; for f in shell.log app.log monitor.log log/Pelmora_debug.log; do echo "--- $f"; tail -25 "$work/$f"; done
    exit 1
}
within() { local t=$1; shift; for _ in $(seq $((t * 10))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

# No system bus here: an empty bus of the test's own stands in, so GNOME Shell starts and logind
# is simply not there.
dbus-daemon --session --nofork --address="unix:path=$work/system_bus" >/dev/null 2>&1 &
pids+=($!)
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/system_bus
within 5 test -S "$work/system_bus" || fail "the stand-in system bus did not start"
gnome-shell --headless --wayland --no-x11 --virtual-monitor 1920x1080 --virtual-monitor 1280x1024 \
    >"$work/shell.log" 2>&1 &
pids+=($!)
shell() { gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell "$@"; }
overview() { shell --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive; }
set_overview() { shell --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "<$1>" >/dev/null; }
overview_is() { overview | grep -q "<$1>"; }
within 20 overview || fail "GNOME Shell did not start"
export WAYLAND_DISPLAY=wayland-0
unset DISPLAY QT_QPA_PLATFORM
permission() {
    gdbus call --session --dest org.freedesktop.impl.portal.PermissionStore \
        --object-path /org/freedesktop/impl/portal/PermissionStore \
        --method org.freedesktop.impl.portal.PermissionStore.SetPermission \
        gnome true shortcuts-inhibitor io.pelmora.Pelmora.desktop "['$1']" >/dev/null
}
dbus-monitor --session "type='method_call',member='Lock'" "type='method_call',member='LockSession'" \
    "type='signal',path='/org/gnome/Shell',member='PropertiesChanged'" \
    >"$work/monitor.log" 2>&1 &
pids+=($!)
coproc keys { exec /usr/bin/python3 "$here/gnome_remote_keys.py"; }
keys_pid=$keys_PID
read -r -t 10 word <&"${keys[0]}" && [ "$word" = ready ] || fail "GNOME's remote desktop gave no keyboard"
send() { echo "$*" >&"${keys[1]}"; read -r -t 10 word <&"${keys[0]}" && [ "$word" = done ]; }
# The seat has a keyboard from the first key on, as a real one has from the start.
send chord Shift_L || fail "the first key did not go out"

printf 'Log=ON\nPassword=secret\nLockOnExit=ON\nAutoRun=OFF\nSaver=OFF\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg"
printf '[General]\nPelmora_IdleTimeout=0\n' >"$XDG_CONFIG_HOME/Pelmora/Pelmora.conf"
"$app" >"$work/app.log" 2>&1 &
pids+=($!)
within 10 grep -q "App ready" "$debuglog" || fail "Pelmora did not start"
grep -q "Qt's wayland platform is not installed" "$debuglog" && echo "note: Qt's wayland platform is missing here"

lines() { local n; n=$(grep -c "$1" "$2" 2>/dev/null); echo "${n:-0}"; }
# More lines with the text than before: more_than <count before> <text> <file>.
more_than() { test "$(lines "$2" "$3")" -gt "$1"; }
# The show and its cover are black at these points; the overview's dash, its backgrounds, the
# switcher and the run dialog are not.
points="960,540 960,300 960,1060 2560,512 1940,1000"
cover_points="2560,512 1940,1000"
black_screenshot() {
    local f=$1 p v
    gnome-screenshot -f "$f" 2>/dev/null || return 2
    for p in ${2:-$points}; do
        v=$(convert "$f[1x1+${p%,*}+${p#*,}]" -format '%[fx:int(255*max(r,max(g,b)))]' info: 2>/dev/null)
        [ -n "$v" ] && [ "$v" -le 24 ] || { echo "not black at $p ($v) in $(basename "$f")"; return 1; }
    done
}
show_on() { grep -q "Keyboard held: the show goes on\|DOS fullscreen active" "$debuglog"; }

run_phase() {
    local answer=$1 start_in_overview=$2 name="$1-overview-$2"
    local shown=$(lines "DOS fullscreen active" "$debuglog") held=$(lines "Keyboard held: the show goes on" "$debuglog")
    if [ "$start_in_overview" = open ]; then set_overview true; within 5 overview_is true || fail "overview did not open"; fi
    "$app" --start
    within 10 more_than "$shown" "DOS fullscreen active" "$debuglog" || fail "$name: the show did not start"
    if [ "$answer" = ASKED ] && ! grep -q "shortcuts inhibited" "$debuglog"; then
        # Nothing stored: GNOME asks, over the show, which waits with its machine stopped.
        within 10 grep -q "waits for the desktop's answer\|desktop asks about the shortcuts inhibit" "$debuglog" ||
            fail "$name: the show did not wait for GNOME's question"
        gnome-screenshot -f "$out/gnome-$name-question.png"
        grep -q "mainLoop started" <(tail -n +"$(lines "" "$debuglog")" "$debuglog") &&
            fail "$name: the machine ran during the question"
        send chord Return || fail "$name: the answer did not go out" # Allow has the focus
    fi
    within 10 more_than "$held" "Keyboard held: the show goes on" "$debuglog" ||
        fail "$name: the show never got the keyboard"
    sleep 1
    black_screenshot "$out/gnome-$name-start.png" || fail "$name: the show is not in front at its start"
    overview_is false || fail "$name: the overview is still open over the show"
    local chord typed=$(lines "	VER	" "$XDG_CONFIG_HOME/Pelmora/pelm.log") reached=0
    for chord in "Super_L" "Alt_L Tab" "Alt_L F2" "Control_L Alt_L t"; do
        local locks=$(lines "member=Lock" "$work/monitor.log") lost=$(lines "The show was lost" "$debuglog")
        local sent shot="$out/gnome-$name-${chord// /+}.png"
        sent=$(date +%s.%N)
        send chord $chord || fail "$name: the keys did not go out"
        sleep 1
        if [ "$(lines "member=Lock" "$work/monitor.log")" -gt "$locks" ]; then
            # GNOME Shell cannot lock without its display manager, where a real session's lock
            # screen would stand over everything now: the overview that opened meanwhile must go
            # again, and a dialog of its own (Alt+F2's) may stay over the blank show.
            gnome-screenshot -f "$shot" 2>/dev/null
            within 5 overview_is false || fail "$name: the overview stays open after $chord"
            black_screenshot "${shot%.png}-after.png" "$cover_points" || fail "$name: after $chord the other screen shows"
            local asked
            asked=$(grep "member=Lock" "$work/monitor.log" | sed -n "$((locks + 1))p" | sed 's/.*time=\([0-9.]*\).*/\1/')
            awk -v a="$asked" -v s="$sent" 'BEGIN { exit !(a - s < 0.5) }' ||
                fail "$name: the lock came $(awk -v a="$asked" -v s="$sent" 'BEGIN { print a - s }') s after $chord"
            grep -A3 "The show was lost" "$debuglog" | tail -4 | grep -q "DOSLogic.stop() called" ||
                fail "$name: the machine did not stop for the lock after $chord"
            echo "$name: $chord: the session lock was asked $(awk -v a="$asked" -v s="$sent" 'BEGIN { printf "%.3f", a - s }') s after the key, the machine stopped"
            # Nothing locks here: the show goes on behind its password. A person closes what the
            # desktop left open (the lock screen would have).
            within 10 grep -q "the show goes on behind its EXIT password" "$debuglog" || fail "$name: no end to the lock"
            send chord Escape
            sleep 0.5
        else
            overview_is false || { gnome-screenshot -f "$shot"; fail "$name: the overview is open 1 s after $chord"; }
            black_screenshot "$shot" || fail "$name: 1 s after $chord something stands over the show"
            test "$(lines "The show was lost" "$debuglog")" -eq "$lost" || fail "$name: lost after $chord, but no lock asked"
            reached=$((reached + 1))
            echo "$name: $chord kept the show in front, no lock asked"
        fi
    done
    # The show still has the keyboard.
    send type ver || fail "$name: typing did not go out"
    within 5 more_than "$typed" "	VER	" "$XDG_CONFIG_HOME/Pelmora/pelm.log" ||
        fail "$name: VER typed after the keys did not reach the machine"
    [ "$answer" = DENIED ] || [ "$reached" -eq 4 ] || fail "$name: a key reached the desktop with its shortcuts inhibited"
    [ "$start_in_overview" = open ] && return # the last phase: its end is the test's
    # EXIT with its password ends the show, asking for the lock first.
    local locks=$(lines "member=Lock" "$work/monitor.log") ended=$(lines "leaveDOS" "$debuglog")
    local failed=$(lines "Screen lock failed: no locker" "$debuglog")
    send type exit && sleep 0.5 && send type secret || fail "$name: EXIT not typed"
    within 10 more_than "$ended" "leaveDOS" "$debuglog" || fail "$name: EXIT did not end the show"
    within 10 more_than "$locks" "member=Lock" "$work/monitor.log" || fail "$name: EXIT asked for no lock"
    # Nothing locks here: the desktop comes back once the lockers have said no.
    within 10 more_than "$failed" "Screen lock failed: no locker" "$debuglog" || fail "$name: EXIT's lock never ended"
}

set_overview false
within 5 overview_is false || fail "the overview did not close"
[ "$answer" = ASKED ] || permission "$answer"
run_phase "$answer" closed
[ "$answer" = DENIED ] || grep -q "shortcuts inhibited" "$debuglog" || fail "the granted shortcuts inhibit never became active"
run_phase "$answer" open
echo "GNOME Shell, shortcuts inhibit $answer: every key kept the show in front or locked at once"
