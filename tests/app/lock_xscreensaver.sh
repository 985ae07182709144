#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# xscreensaver itself as the locker at EXIT, run by a user other than root (xscreensaver will not
# lock for root): on a virtual X server with a private session bus, the show starts by itself,
# EXIT ends it, the screen locks through xscreensaver-command and nothing is logged as failed.
# xscreensaver says it is locked at once and fades in over seconds: screenshots every 50 ms from
# EXIT until it is up show none of the desktop's green background.
# With "kill" the application is killed (-9) 2 s into the show instead, and its show guard locks;
# with "kill-nolock" the same with lock on EXIT off and no password, and nothing locks.
# Usage: lock_xscreensaver.sh <pelmora> <x11_probe> <artefact folder> [exit|kill|kill-nolock]
set -u
for tool in xscreensaver xscreensaver-command xvfb-run dbus-run-session xdotool import convert xsetroot; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done

if [ "${1:-}" != --as-user ]; then
    app=$(readlink -f "$1") out=$3 mode=${4:-exit}
    mkdir -p "$out"
    rm -f "$out"/*.png "$out"/*.log
    # What the test user runs is copied where it can read it: the build may sit in a folder only
    # its owner can enter.
    share=$(mktemp -d)
    trap 'rm -rf "$share"' EXIT
    chmod 755 "$share"
    cp "$0" "$share/lock_xscreensaver.sh"
    cp "$(dirname "$0")/lock_common.sh" "$share/"
    cp "$(dirname "$0")/../support/xvfb-run.sh" "$(dirname "$0")/../support/session-bus.conf" "$share/"
    cp "$app" "$share/pelmora"
    cp "$(dirname "$app")/pelmora-guard" "$share/pelmora-guard"
    cp "$2" "$share/x11_probe"
    cp -r "$(dirname "$app")/Pelmora_Pelmora.bundle" "$share/"
    chmod -R a+rX "$share"
    mkdir "$share/home"
    runas=()
    if [ "$(id -u)" -eq 0 ]; then
        user=pelmora-lock-test
        id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user" ||
            { echo "cannot make a test user: skipped"; exit 77; }
        chown "$user" "$share/home"
        runas=(runuser -u "$user" --)
    fi
    "${runas[@]}" env -i PATH="$PATH" HOME="$share/home" \
        "$share/xvfb-run.sh" -s "-screen 0 1280x800x24" dbus-run-session --config-file="$share/session-bus.conf" -- \
        "$share/lock_xscreensaver.sh" --as-user "$share/pelmora" "$share/home" "$share/x11_probe" "$mode"
    rc=$?
    cp "$share"/home/*.png "$share"/home/*.log "$out/" 2>/dev/null
    exit $rc
fi

app=$2 work=$3 probe=$4 mode=$5
cd "$work" || exit 1
keep_work=1 # the artefacts are copied from here afterwards
. "$(dirname "$0")/lock_common.sh"
fail() {
    echo "FAIL: $*"
    import -window root "$work/failure.png" 2>/dev/null
    for f in "$debuglog" "$work/xscreensaver.log"; do echo "--- $f"; tail -30 "$f" 2>/dev/null; done
    exit 1
}

[ "$mode" = kill-nolock ] && printf 'LockOnExit=OFF\n' >"$XDG_CONFIG_HOME/Pelmora/pelm.cfg"
xsetroot -solid '#00ff00'
xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
pids+=($!)
within 10 sh -c 'xscreensaver-command -time | grep -q non-blanked' || fail "xscreensaver did not start"

"$app" >"$work/app.log" 2>&1 &
apppid=$!
pids+=($apppid)
within 15 show_visible || fail "the show did not start by itself"
import -window root "$work/show.png"
if [ "$mode" = kill-nolock ]; then
    guard=$(pgrep -P "$apppid" -x pelmora-guard) || fail "no guard watches the show"
    sleep 2
    kill -9 "$apppid"
    within 10 logged "Show guard: .*the screen is not locked" || fail "the guard did not say why it does not lock"
    within 10 sh -c '[ ! -e "/proc/$0" ]' "$guard" || fail "the guard stayed after its work"
    xscreensaver-command -time | grep -q "non-blanked" || fail "xscreensaver is not idle: $(xscreensaver-command -time)"
    cp "$debuglog" "$work/Pelmora_debug.log"
    echo "kill -9 with lock off: xscreensaver: $(xscreensaver-command -time)"
    exit 0
fi
if [ "$mode" = kill ]; then
    guard=$(pgrep -P "$apppid" -x pelmora-guard) || fail "no guard watches the show"
    sleep 2
    killed=$(date +%s.%N)
    kill -9 "$apppid"
    within 10 sh -c 'xscreensaver-command -time | grep -q "screen locked"' || fail "xscreensaver did not lock after kill -9"
    locked=$(date +%s.%N)
    within 10 logged "Show guard: screen locked by xscreensaver-command -lock" || fail "the guard did not log the lock"
    within 10 sh -c '[ ! -e "/proc/$0" ]' "$guard" || fail "the guard stayed after its work"
    sleep 1
    import -window root "$work/locked.png"
    cp "$debuglog" "$work/Pelmora_debug.log"
    echo "kill -9: locked $(awk -v a="$killed" -v b="$locked" 'BEGIN { printf "%.2f", b - a }') s later; $(grep -o 'Show guard: display.*' "$debuglog"); xscreensaver: $(xscreensaver-command -time)"
    exit 0
fi
type_exit
frames_start
within 10 logged "leaveDOS" || fail "EXIT did not end the show"
within 10 logged "Screen lock" || fail "no word on the lock"
within 5 logged "Screen locked by xscreensaver-command -lock" || fail "xscreensaver did not lock"
within 10 sh -c '! xdotool search --onlyvisible --name "^Pelmora$"' || fail "the show window stayed up"
sleep 0.5
frames_stop
green=$(green_frames)
[ "$green" -eq 0 ] || fail "$green of $(frame_count) frames from EXIT to the lock show the desktop: $(green_seen)"
xscreensaver-command -time | grep -q "screen locked" || fail "xscreensaver does not say it is locked"
within 5 logged "Desktop screen saver free again" || fail "the screen-saver hold was kept while xscreensaver locked"
sleep 1
import -window root "$work/locked.png"
cp "$debuglog" "$work/Pelmora_debug.log"
! logged "failed" || fail "a failure was logged: $(grep failed "$debuglog")"
echo "$(grep -o 'Screen locked by.*' "$debuglog"); no desktop in $(frame_count) frames from EXIT; xscreensaver: $(xscreensaver-command -time)"
exit 0
