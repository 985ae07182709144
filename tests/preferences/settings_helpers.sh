# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the settings window's X tests: waiting, finding windows and the status menu.
# Sourced; `$out` is the artefact folder.
fail() { echo "FAIL: $*"; import -window root "$out/failure.png" 2>/dev/null; exit 1; }
until_ok() { local end=$((SECONDS + 60)); until "$@" >/dev/null 2>&1; do [ $SECONDS -lt $end ] || return 1; sleep 0.1; done; }
visible() { xdotool search --onlyvisible --name "$1"; }
gone() { ! visible "$1"; }
# The windows of the application started as `pid`; the status menu adds one while it is open.
app_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort; }
# A window of the application's that is not among the ones given: the menu, once it opened.
new_app_window() { comm -13 <(printf '%s\n' "$1") <(app_windows) | grep -m1 .; }
app_window_gone() { ! app_windows | grep -qx "$1"; }
menu() { # opens the status menu and picks the entry `$1` steps down
    local status before popup
    status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
    before=$(app_windows)
    xdotool mousemove --window "$status" 10 10 click 1
    until_ok new_app_window "$before" || fail "the C:\\> menu did not open"
    popup=$(new_app_window "$before")
    for _ in $(seq "$1"); do xdotool key Down; done
    xdotool key Return
    # Gone before anything else is looked at: a menu still closing would count as a window.
    until_ok app_window_gone "$popup" || fail "the C:\\> menu did not close"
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
