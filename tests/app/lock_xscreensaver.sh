#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# xscreensaver itself as the locker at EXIT, run by a user other than root (xscreensaver will not
# lock for root): on a virtual X server with a private session bus, the show starts by itself,
# EXIT ends it, the screen locks through xscreensaver-command and nothing is logged as failed.
# Usage: lock_xscreensaver.sh <pelmora> <artefact folder>
set -u
for tool in xscreensaver xscreensaver-command xvfb-run dbus-run-session xdotool import; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done

if [ "${1:-}" != --as-user ]; then
    app=$(readlink -f "$1") out=$2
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
        "$share/lock_xscreensaver.sh" --as-user "$share/pelmora" "$share/home"
    rc=$?
    cp "$share"/home/*.png "$share"/home/*.log "$out/" 2>/dev/null
    exit $rc
fi

app=$2 work=$3
cd "$work" || exit 1
keep_work=1 # the artefacts are copied from here afterwards
. "$(dirname "$0")/lock_common.sh"
fail() {
    echo "FAIL: $*"
    import -window root "$work/failure.png" 2>/dev/null
    for f in "$debuglog" "$work/xscreensaver.log"; do echo "--- $f"; tail -30 "$f" 2>/dev/null; done
    exit 1
}

xscreensaver -no-splash >"$work/xscreensaver.log" 2>&1 &
pids+=($!)
within 10 sh -c 'xscreensaver-command -time | grep -q non-blanked' || fail "xscreensaver did not start"

"$app" >"$work/app.log" 2>&1 &
pids+=($!)
within 15 show_visible || fail "the show did not start by itself"
import -window root "$work/show.png"
type_exit
within 10 logged "leaveDOS" || fail "EXIT did not end the show"
within 10 logged "Screen lock" || fail "no word on the lock"
within 5 logged "Screen locked by xscreensaver-command -lock" || fail "xscreensaver did not lock"
xscreensaver-command -time | grep -q "screen locked" || fail "xscreensaver does not say it is locked"
within 5 logged "Desktop screen saver free again" || fail "the screen-saver hold was kept while xscreensaver locked"
sleep 1
import -window root "$work/locked.png"
cp "$debuglog" "$work/Pelmora_debug.log"
! logged "failed" || fail "a failure was logged: $(grep failed "$debuglog")"
echo "$(grep -o 'Screen locked by.*' "$debuglog"); xscreensaver: $(xscreensaver-command -time)"
exit 0
