#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Pointer moves made by absolute positioning (remote desktops, shared-mouse tools, XTest) count
# as use: while the pointer is moved that way every few seconds the show does not start; once
# it rests, the show starts after the idle time. Run under xvfb-run.
# Usage: idle_pointer_xvfb.sh <pelmora> <artefact folder>
set -u
app=$1 out=$2
mkdir -p "$out"
config=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$config"' EXIT
export XDG_CONFIG_HOME=$config
mkdir -p "$config/Pelmora"
idle=8
printf '[General]\nPelmora_IdleTimeout=%d\n' $idle >"$config/Pelmora/Pelmora.conf"

fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
show_visible() { xdotool search --onlyvisible --name '^Pelmora$' >/dev/null 2>&1; }

"$app" >"$config/app.log" 2>&1 &
pid=$!
for _ in $(seq 600); do xdotool search --onlyvisible --name '^C:\\>$' >/dev/null 2>&1 && break; sleep 0.1; done
# Three idle times of pointer moves, each an absolute jump (no relative motion events).
moved_for=$((3 * idle))
for i in $(seq $((moved_for / 2))); do
    xdotool mousemove $((200 + (i % 2) * 300)) $((300 + (i % 3) * 100))
    sleep 2
    show_visible && fail "the show started while the pointer was being moved (after $((i * 2)) s)"
done
echo "no show during $moved_for s of absolute pointer moves"
for _ in $(seq $((idle + 15))); do
    show_visible && { echo "show started once the pointer rested"; exit 0; }
    sleep 1
done
fail "the show did not start after the pointer rested"
