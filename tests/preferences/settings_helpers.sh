# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the settings window's X tests: waiting, finding windows and the status menu.
# Sourced; `$out` is the artefact folder.
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
visible() { xdotool search --onlyvisible --name "$1"; }
gone() { ! visible "$1"; }
menu() { # opens the status menu and picks the entry `$1` steps down
    local status
    status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
    xdotool mousemove --window "$status" 10 10 click 1
    sleep 0.5
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
}
# Starts "$app" (its process in `pid`) and opens the window named like `$1` through "Settings…".
start_and_open_settings() {
    "$app" &
    pid=$!
    until_ok visible '^C:\\>$' || fail "no C:\\> status window"
    sleep 1
    menu 3 # Start Pelmora, the auto-start submenu, Settings…
    until_ok visible "$1" || fail "Settings… opened no window"
}
