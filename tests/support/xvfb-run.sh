#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command on an Xvfb server of its own, as xvfb-run does. The server takes a free
# display number itself (-displayfd): xvfb-run -a picks one by looking for lock files, and
# tests that start at the same moment (ctest -j, other checkouts) can pick the same one.
# Usage: xvfb-run.sh [-s "server arguments"] command...
set -u
server_args=()
if [ "${1:-}" = -s ]; then
    read -ra server_args <<<"$2"
    shift 2
fi
dir=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp "${server_args[@]}" 3>"$dir/display" 2>"$dir/server.log" &
server=$!
for _ in $(seq 600); do
    [ -s "$dir/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$dir/display" ]; then
    cat "$dir/server.log" >&2
    echo "xvfb-run.sh: Xvfb did not start" >&2
    kill "$server" 2>/dev/null
    rm -rf "$dir"
    exit 1
fi
DISPLAY=:$(cat "$dir/display")
export DISPLAY
"$@"
rc=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$dir"
exit $rc
