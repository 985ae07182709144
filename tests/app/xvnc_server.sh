# SPDX-License-Identifier: GPL-2.0-or-later
# shellcheck shell=bash disable=SC2034,SC2154 # `work` comes from the test, `server` goes to it
# Sourced by the desktop tests that need a VNC X server (it can change its size and its RandR
# monitors): `start_xvnc WxH` starts one for this test alone, sets `server` to its process and
# DISPLAY to it. Needs `work`, the test's scratch folder. VNC viewers of the test reach it on the
# unix socket $work/vnc (xvnc_screens.py lays out its outputs through it).
start_xvnc() {
    Xvnc -displayfd 3 -geometry "$1" -depth 24 -SecurityTypes None -localhost -rfbport -1 \
        -rfbunixpath "$work/vnc" 3>"$work/display" >"$work/xvnc.log" 2>&1 &
    server=$!
    for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { cat "$work/xvnc.log"; echo "FAIL: no VNC X server"; exit 1; }
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
}
