#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The command line without any display: --help and --version answer and end with 0, a wrong
# option says so and ends with 2, --quit with nothing running ends with 0, and a plain launch
# says there is no display instead of aborting. Runs on a private session bus.
# Usage: command_line.sh <pelmora> <version>
set -u
app=$1 version=$2
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] || { echo "SKIP: no private session bus (run under dbus-run-session)"; exit 77; }
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config
fail() { echo "FAIL: $*"; exit 1; }

# "args|status|text on stdout|text on stderr"
while IFS='|' read -r args status stdout stderr; do
    # shellcheck disable=SC2086 # the arguments split on purpose
    timeout 20 "$app" $args >"$work/out" 2>"$work/err"
    rc=$?
    [ $rc -eq "$status" ] || fail "pelmora $args ended with $rc, not $status: $(cat "$work/err")"
    [ -z "$stdout" ] || grep -qF -- "$stdout" "$work/out" || fail "pelmora $args printed: $(cat "$work/out")"
    [ -z "$stderr" ] || grep -qF -- "$stderr" "$work/err" || fail "pelmora $args said: $(cat "$work/err")"
done <<TABLE
--version|0|Pelmora $version|
-v|0|Pelmora $version|
--help|0|--settings|
--bogus|2||Unknown option 'bogus'
--start --quit|2||only one of
--quit|0||
|1||no display
TABLE
[ ! -e "$work/config/Pelmora" ] || fail "a command-line answer wrote settings"
echo "the command line answers without a display"
