#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The application's share of one CPU core at 1920x1080 (or the size given), beside the display
# server's, on a virtual X server or (with "sway" as fourth argument) under a headless sway: while
# the welcome panel's monitor plays after launch (and once more under a compositor, when xcompmgr is
# there on X11), with only the status item, and during a show: at an idle prompt, while someone
# types, on the GEM desktop at rest and during its ghost demo, at the QL's SuperBASIC prompt and in
# the QL's own ghost session, at the Linux console's shell prompt, while the ghost writer types, on
# the Windows 95 desktop at rest and during a Windows 95 ghost session.
# Usage: bench/show_cpu.sh [build/release/bin/pelmora] [seconds per phase] [phases] [x11|sway] [WxH]
# phases: "all" (the default), "welcome", which measures only the welcome panel's phases, or
# "typing", which stops after the idle prompt and the typing.
# Needs xvfb-run, dbus-run-session and xdotool; under sway: sway, wtype, grim and swaymsg (sway
# runs only as a user other than root: as root the script runs itself as a test user of its
# own). Prints one line per phase: the CPU share and the wakeups per second of all the app's
# threads (voluntary and involuntary context switches), the display server's CPU share, and at
# the end the status item's memory at launch and after a show. The machine's load average
# during the run comes last.
set -euo pipefail
app=${1:-build/release/bin/pelmora}
seconds=${2:-20}
phases=${3:-all}
display=${4:-x11}
# The screen's size (1920x1080 unless told, 3840x2160 for a 4K screen).
size=${5:-1920x1080}
case $size in
[1-9]*x[1-9]*) ;;
*)
    echo "size: WxH, not $size" >&2
    exit 2
    ;;
esac
app=$(realpath "$app")
case $phases in
all | welcome | typing) ;;
*)
    echo "phases: all, welcome or typing, not $phases" >&2
    exit 2
    ;;
esac
case $display in
x11 | sway) ;;
*)
    echo "display: x11 or sway, not $display" >&2
    exit 2
    ;;
esac

if [ -z "${PELMORA_SHOW_CPU_INNER:-}" ]; then
    export PELMORA_SHOW_CPU_INNER=1
    if [ "$display" = x11 ]; then
        exec xvfb-run -a -s "-screen 0 ${size}x24" dbus-run-session "$0" "$app" "$seconds" "$phases" x11 "$size"
    fi
    if [ "$(id -u)" -eq 0 ]; then
        user=pelmora-wayland-test
        id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /usr/sbin/nologin "$user"
        stage=$(mktemp -d)
        trap 'rm -rf "$stage"' EXIT
        chmod 755 "$stage"
        cp "$0" "$stage/show_cpu.sh"
        cp "$app" "$stage/pelmora"
        cp "$(dirname "$app")/pelmora-guard" "$stage/"
        cp -r "$(dirname "$app")/Pelmora_Pelmora.bundle" "$stage/"
        runuser -u "$user" -- env -i PATH="$PATH" PELMORA_SHOW_CPU_INNER=1 dbus-run-session "$stage/show_cpu.sh" "$stage/pelmora" \
            "$seconds" "$phases" sway "$size"
        exit $?
    fi
    exec dbus-run-session "$0" "$app" "$seconds" "$phases" sway "$size"
fi

config=$(mktemp -d)
export XDG_CONFIG_HOME=$config
mkdir -p "$config/Pelmora"
# The app ends by the kill, so its wait fails: under set -e that must not end the trap early,
# or the settings folder would be left behind and the script would report a failure.
pid=
trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; rm -rf "$config"' EXIT
server=
if [ "$display" = sway ]; then
    export XDG_RUNTIME_DIR=$config/runtime HOME=$config
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    printf 'output HEADLESS-1 resolution %s\nxwayland disable\n' "$size" >"$config/sway.conf"
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$config/sway.conf" >/dev/null 2>&1 &
    server=$!
    for _ in $(seq 100); do compgen -G "$XDG_RUNTIME_DIR/wayland-*" >/dev/null && compgen -G "$XDG_RUNTIME_DIR/sway-ipc.*" >/dev/null && break; sleep 0.1; done
    export WAYLAND_DISPLAY=$(basename "$(ls "$XDG_RUNTIME_DIR"/wayland-* | grep -v lock | head -1)")
    export SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.* | head -1) QT_QPA_PLATFORM=wayland
    # A headless sway has no keyboard but the virtual ones: one stays all along, as a desktop's
    # keyboard does, so that a show gets the keys and every typing run adds only its own.
    wtype -s 86400000 -k space &
    keeper=$!
    trap 'if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi; kill "$keeper" "$server" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$config"' EXIT
    # Typing, keys and windows through sway: a new virtual keyboard's first keys can come before
    # its keymap, so a space erased goes first.
    type_text() { wtype -k space -k BackSpace -d "$1" "$2"; }
    press() {
        local k
        for k in "$@"; do
            case $k in
            ctrl+*) wtype -M ctrl -k "${k#ctrl+}" -m ctrl ;;
            *) wtype -k "$k" ;;
            esac
        done
    }
    shown() { swaymsg -t get_tree | grep -q "\"name\": \"$1\""; }
    grab_ppm() { grim -t ppm -; }
else
    server=$(pgrep -f "^Xvfb ${DISPLAY}( |\$)" | head -1 || true)
    type_text() { xdotool type --delay "$1" "$2"; }
    press() { xdotool key "$@"; }
    shown() { xdotool search --onlyvisible --name "^$1\$"; }
    grab_ppm() { import -window root -depth 8 ppm:-; }
fi
# The display server's run time in nanoseconds, all its threads.
server_ns() {
    [ -n "$server" ] || { echo 0; return; }
    cat /proc/"$server"/task/*/schedstat 2>/dev/null | awk '{n += $1} END {printf "%.0f\n", n}'
}
settings() { printf '# Pelmora\n#\n%s\nLockOnExit=OFF\nSound=OFF\n' "$1" > "$config/Pelmora/pelm.cfg"; }
# Per thread now alive, one line each: its context switches (each one a wakeup) and the
# nanoseconds it has run (the scheduler's own count: the process's clock ticks come in 10 ms
# steps, too coarse for a few seconds at a fraction of a per cent).
per_thread() {
    local t s r
    for t in /proc/"$pid"/task/*; do
        s=$(awk '/^(non)?voluntary_ctxt_switches/ {s += $2} END {print s + 0}' "$t/status" 2>/dev/null) || continue
        r=$(awk '{print $1}' "$t/schedstat" 2>/dev/null) || continue
        [ -n "$r" ] && echo "${t##*/} $s $r"
    done
}
# Column $3 (2: switches, 3: run time) summed between two samples, thread by thread:
# threads born since count from zero, and threads gone since (their last counts unknown) count
# nothing.
between() { awk -v c="$3" 'NR == FNR {before[$1] = $c; next} NF >= c {n += $c - ($1 in before ? before[$1] : 0)} END {printf "%.0f\n", n}' "$1" "$2"; }
rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' "/proc/$pid/status"; }
wait_for() { for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done; return 1; }

# CPU share over the next `seconds` (or $3) while $2 runs in the background (or nothing).
measure() {
    local label=$1 load=${2:-} span=${3:-$seconds}
    local loader=""
    if [ -n "$load" ]; then
        $load &
        loader=$!
    fi
    local t0 t1 w ns
    local s0 s1
    t0=$(date +%s.%N); per_thread > "$config/threads.0"; s0=$(server_ns)
    sleep "$span"
    t1=$(date +%s.%N); per_thread > "$config/threads.1"; s1=$(server_ns)
    [ -n "$loader" ] && kill "$loader" 2>/dev/null && wait "$loader" 2>/dev/null || true
    w=$(between "$config/threads.0" "$config/threads.1" 2)
    ns=$(between "$config/threads.0" "$config/threads.1" 3)
    awk -v ns="$ns" -v w="$w" -v t0="$t0" -v t1="$t1" -v l="$label" -v sv="$((s1 - s0))" -v d="$display" \
        'BEGIN { printf "%-28s %5.2f %% of one core %7.1f wakeups/s   display server (%s) %5.2f %%\n", l, 100 * ns / 1e9 / (t1 - t0), w / (t1 - t0), d, 100 * sv / 1e9 / (t1 - t0) }'
}

start_show() {
    if [ "$display" = x11 ]; then
        local status
        status=$(xdotool search --onlyvisible --name '^C:\\>$' | head -1)
        xdotool mousemove --window "$status" 10 10 click 1
        sleep 0.5
        press Down Return
    else
        "$app" --start
    fi
    wait_for shown Pelmora
    sleep 3 # the banner is drawn and the start-up work is done
}

end_show() {
    type_text 80 'exit'
    press Return
    sleep 2
}

typist() {
    local lines=(dir ver mem vol 'type readme.txt' cls) line args
    if [ "$display" = sway ]; then
        # One keyboard for all of it, as a person has: every wtype run is a new virtual keyboard
        # whose keymap each client compiles afresh, twice a run, which a real keyboard never asks.
        args=(-k space -k BackSpace -d 120)
        for line in "${lines[@]}"; do args+=("$line" -k Return -s 500); done
        while :; do wtype "${args[@]}"; done
    fi
    while :; do
        for line in "${lines[@]}"; do
            type_text 120 "$line"
            press Return
            sleep 0.5
        done
    done
}

# The welcome panel stays 8 s; its monitor switches on as it fades in.
welcome_phase() {
    local label=$1
    # Shown at a version's first launch only: each phase is one.
    rm -f "$config/Pelmora/Pelmora.conf"
    "$app" >/dev/null 2>&1 &
    pid=$!
    wait_for shown 'Welcome to Pelmora'
    measure "$label" "" 7
    for _ in $(seq 50); do
        shown 'Welcome to Pelmora' >/dev/null 2>&1 || break
        sleep 0.1
    done
}

# Boots the GEM desktop with the words typed at the prompt and lets its boot show pass. The
# demo runs about half a minute after that, so keep `seconds` at 25 or below for its phase.
gem_start() {
    type_text 80 "$1"
    press Return
    sleep 5
}

gem_end() {
    press Escape
    sleep 2
}

settings "AutoRun=OFF"
if [ "$display" = x11 ] && command -v xcompmgr >/dev/null; then
    xcompmgr >/dev/null 2>&1 &
    compositor=$!
    sleep 1
    welcome_phase "welcome panel, composited"
    kill "$pid"; wait "$pid" 2>/dev/null || true
    kill "$compositor"; wait "$compositor" 2>/dev/null || true
    sleep 1
fi
welcome_phase "welcome panel (its 8 s)"
[ "$phases" = welcome ] && exit 0
[ "$display" = sway ] || wait_for shown 'C:\\>'
sleep 1
measure "no show (status item only)"
launch_mb=$(rss_mb)
start_show
measure "show, idle prompt"
# The typist goes last: what it leaves half typed at the prompt would spoil the words after it.
if [ "$phases" = typing ]; then
    measure "show, a person typing" typist
    printf '%-28s %s\n' "load average" "$(cut -d' ' -f1-3 /proc/loadavg)"
    exit 0
fi
gem_start ata
measure "show, GEM desktop at rest"
gem_end
gem_start 'ata demo'
measure "show, GEM ghost demo"
gem_end
# The QL at its SuperBASIC prompt: only the cursor blinks.
type_text 80 'boot ql'
press Return
sleep 2
press F1
sleep 4
measure "show, QL SuperBASIC at rest"
press Escape
sleep 1
# The QL's own ghost: the cartridge, the colour demo, a typed program.
type_text 80 'ql demo'
press Return
sleep 2
measure "show, QL ghost session"
press Escape
sleep 1
# The Linux console at its shell prompt after the boot and the ghost's login: only the cursor
# blinks. "boot" shuts it down to the DOS prompt again.
type_text 80 'boot linux'
press Return
sleep 40
measure "show, Linux console at rest"
type_text 80 'boot'
press Return
sleep 8
end_show
sleep 5
after_mb=$(rss_mb)

settings $'AutoRun=ON\nAutoTypeStart=1'
start_show
measure "show, ghost writer"
end_show

# The share of teal (the Windows 95 desktop) in a screenshot, in per cent.
teal() { grab_ppm | python3 -c '
import sys
d = sys.stdin.buffer.read()
parts = d.split(b"\n", 3)
px = parts[3]
n = sum(1 for i in range(0, len(px) - 2, 3 * 97) if px[i] == 0 and 120 <= px[i + 1] <= 136 and 120 <= px[i + 2] <= 136)
print(int(100 * n / (len(px) // (3 * 97))))'; }
wait_for_desktop() { for _ in $(seq 150); do [ "$(teal)" -ge 30 ] && return 0; sleep 1; done; return 1; }
settings "AutoRun=OFF"
start_show
type_text 80 'boot'
press Return
sleep 21 # the power-on self-test, to the startup menu
press 1 Return
# A desktop that does not come is said, and the phases after it still run.
if wait_for_desktop; then
    sleep 8 # the hourglass and the New Hardware dialog
    measure "Windows 95 desktop at rest"
else
    echo "Windows 95 desktop at rest   not measured: its desktop did not come"
fi
press ctrl+c
sleep 2
end_show

settings $'AutoRun=ON\nAutoTypeStart=1\nAutoMix=4\nAutoLinux=Off\nAutoC64=Off\nAutoAtari=Off\nAutoQL=Off\nAutoWin95=Often'
start_show
if wait_for_desktop; then
    measure "Windows 95 ghost session"
else
    echo "Windows 95 ghost session     not measured: its desktop did not come"
fi
press ctrl+c # the first key takes the session over, the second leaves for DOS
sleep 1
press ctrl+c
sleep 2
end_show
settings "AutoRun=OFF"
start_show
measure "show, a person typing" typist
printf '%-28s %s MB at launch, %s MB after a show\n' "status item memory" "$launch_mb" "$after_mb"
printf '%-28s %s\n' "load average" "$(cut -d' ' -f1-3 /proc/loadavg)"
