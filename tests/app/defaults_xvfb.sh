#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Hostile things at the user defaults file, on a virtual X server: a FIFO, a link, a folder at
# the lock path, a 4 GB sparse file. Each time the application comes up (its "C:\>" status
# window appears), runs on defaults in memory, says why in the debug log, and writes nothing,
# through the link least. The file of the link and of the lock case asks for a write at launch
# (the updater's relaunch mark, which a launch removes).
# Run under xvfb-run and dbus-run-session.
# Usage: defaults_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
mkdir -p "$out"
rm -f "$out"/*.png
pid=
config=
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    [ -n "$config" ] && rm -rf "$config"
}
trap cleanup EXIT

fail() { echo "FAIL ($case): $*"; import -window root "$out/failure-$case.png" 2>/dev/null; exit 1; }
# Waits for a command to succeed, up to a minute; the application needs well under 2 s.
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }

mark='[General]
Pelmora_RelaunchedByUpdater=true
Pelmora_IdleTimeout=0'

for case in fifo symlink lock-folder sparse; do
    config=$(mktemp -d)
    folder=$config/Pelmora
    mkdir -m 700 "$folder" "$config/log"
    conf=$folder/Pelmora.conf
    case $case in
    fifo) mkfifo "$conf" ;;
    symlink)
        printf '%s\n' "$mark" >"$config/target"
        ln -s "$config/target" "$conf"
        ;;
    lock-folder)
        printf '%s\n' "$mark" >"$conf"
        mkdir "$conf.lock"
        ;;
    sparse) truncate -s 4G "$conf" ;;
    esac
    before=$(cd "$config" && find . -printf '%p %y %s %T@\n' | grep -v '^./log' | sort)
    started=$(date +%s.%N)
    XDG_CONFIG_HOME=$config PELMORA_DEBUG_LOG_DIR=$config/log "$app" &
    pid=$!
    until_ok xdotool search --onlyvisible --name '^C:\\>$' || fail "no C:\\> status window"
    echo "$case: status window after $(awk "BEGIN { printf \"%.2f\", $(date +%s.%N) - $started }") s"
    grep -q "User defaults: .* not used (" "$config"/log/Pelmora_debug.log* ||
        fail "the debug log does not say why the defaults file was not used"
    kill "$pid"
    wait "$pid" 2>/dev/null
    pid=
    after=$(cd "$config" && find . -printf '%p %y %s %T@\n' | grep -v '^./log' | sort)
    [ "$before" = "$after" ] || fail "something was written: $(diff <(echo "$before") <(echo "$after"))"
    if [ "$case" = symlink ]; then
        [ -L "$conf" ] || fail "the link was replaced"
        [ "$(cat "$config/target")" = "$mark" ] || fail "the link's target was rewritten"
    fi
    rm -rf "$config"
    config=
done
echo "all cases came up on defaults in memory and wrote nothing"
