#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Every window of Pelmora belongs to its menu entry: the WM_CLASS instance is the entry's
# StartupWMClass (and the entry's own name), and each window carries the application icon in
# _NET_WM_ICON, so docks and task switchers show Pelmora's icon, not a generic one. The welcome
# panel, the "C:\>" status window, the settings window and the show are looked at.
# Run under xvfb-run and dbus-run-session.
# Usage: window_class_xvfb.sh <pelmora> <menu entry>
set -u
app=$1 entry=$2
for tool in xdotool xprop; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; cat "$work/app.log"; exit 1; }
until_ok() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }
export XDG_CONFIG_HOME=$work/config PELMORA_DEBUG_LOG_DIR=$work

wmclass=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ "$wmclass" = "$(basename "$entry" .desktop)" ] ||
    fail "the entry's StartupWMClass '$wmclass' is not its own name $(basename "$entry" .desktop)"

check_window() {
    local title=$1 window class sizes size
    window=$(xdotool search --onlyvisible --name "^$title\$" | head -1)
    [ -n "$window" ] || fail "no window '$title'"
    class=$(xprop -id "$window" WM_CLASS)
    echo "'$title': $class"
    grep -qF "= \"$wmclass\", " <<<"$class" || fail "window '$title' has $class, not the entry's $wmclass"
    sizes=$(xprop -id "$window" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | tr '\n' ' ')
    echo "'$title': _NET_WM_ICON $sizes"
    for size in 16 32 48; do
        grep -qF "Icon ($size x $size)" <<<"$sizes" || fail "window '$title' has no ${size}x$size icon: $sizes"
    done
}

"$app" >"$work/app.log" 2>&1 &
pid=$!
until_ok xdotool search --onlyvisible --name '^Welcome to Pelmora$' || fail "no welcome panel"
"$app" --settings >>"$work/app.log" 2>&1 || fail "pelmora --settings was not handed over"
until_ok xdotool search --onlyvisible --name '^Pelmora Settings$' || fail "no settings window"
for title in 'Welcome to Pelmora' 'C:\\>' 'Pelmora Settings'; do check_window "$title"; done
# The show hides the others.
"$app" --start >>"$work/app.log" 2>&1 || fail "pelmora --start was not handed over"
until_ok xdotool search --onlyvisible --name '^Pelmora$' || fail "no show window"
check_window Pelmora
echo "every window carries the entry's WM_CLASS and the application icon"
