#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs a command on an Xvfb server of its own, as xvfb-run does. The server takes a free
# display number itself (-displayfd): xvfb-run -a picks one by looking for lock files, and
# tests that start at the same moment (ctest -j, other checkouts) can pick the same one. The
# command starts only once a client can talk to the server; one that never answers is replaced.
# Usage: xvfb-run.sh [-s "server arguments"] command...
set -u
server_args=()
if [ "${1:-}" = -s ]; then
    read -ra server_args <<<"$2"
    shift 2
fi
dir=$(mktemp -d)
server=
stop_server() {
    [ -n "$server" ] || return 0
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
}
trap 'stop_server; rm -rf "$dir"' EXIT
for attempt in 1 2 3; do
    rm -f "$dir/display"
    # -noreset: the probe below is the server's first client, and a server that resets when its
    # last client goes refuses the connections that come during the reset.
    Xvfb -displayfd 3 -nolisten tcp -noreset "${server_args[@]}" 3>"$dir/display" 2>"$dir/server.log" &
    server=$!
    end=$((SECONDS + 60))
    until [ -s "$dir/display" ] && xdpyinfo -display ":$(cat "$dir/display")" >/dev/null 2>&1; do
        if ! kill -0 "$server" 2>/dev/null || [ $SECONDS -ge $end ]; then
            echo "xvfb-run.sh: Xvfb did not answer (attempt $attempt):" >&2
            cat "$dir/server.log" >&2
            stop_server
            continue 2
        fi
        sleep 0.1
    done
    DISPLAY=:$(cat "$dir/display")
    export DISPLAY
    "$@"
    exit $?
done
echo "xvfb-run.sh: no Xvfb server" >&2
exit 1
