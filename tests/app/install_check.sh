#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs the build into a fresh prefix and starts the installed binary, which must find its
# resource bundle under <prefix>/share/pelmora and show its status window. Run under xvfb-run.
# Usage: install_check.sh <build folder>
set -u
build=$1
prefix=$(mktemp -d)
config=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$prefix" "$config"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
[ -x "$prefix/bin/pelmora" ] || fail "no bin/pelmora"
[ -x "$prefix/bin/pelmora-guard" ] || fail "no bin/pelmora-guard beside it"
[ -f "$prefix/share/pelmora/Pelmora_Pelmora.bundle/LICENSES.txt" ] || fail "no bundle in share/pelmora"
desktop=$prefix/share/applications/io.pelmora.Pelmora.desktop
[ -f "$desktop" ] || fail "no .desktop entry"
grep -qx 'Exec=pelmora' "$desktop" || fail ".desktop entry does not start pelmora"
grep -qx 'Icon=pelmora' "$desktop" || fail ".desktop entry names no icon of ours"
icons=$prefix/share/icons/hicolor
[ -f "$icons/scalable/apps/pelmora.svg" ] || fail "no scalable application icon"
for size in 16 22 24 32 48 64 128 256; do
    [ -s "$icons/${size}x${size}/apps/pelmora.png" ] || fail "no ${size}x${size} application icon"
done
[ -f "$prefix/share/metainfo/io.pelmora.Pelmora.metainfo.xml" ] || fail "no AppStream data in share/metainfo"
[ -f "$prefix/share/man/man1/pelmora.1.gz" ] || fail "no manual page in share/man/man1"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$desktop" || fail "invalid .desktop entry"; fi

XDG_CONFIG_HOME=$config "$prefix/bin/pelmora" >"$config/out.txt" 2>&1 &
pid=$!
for _ in $(seq 600); do
    xdotool search --onlyvisible --name '^C:\\>$' >/dev/null 2>&1 && { echo "installed binary runs with its bundle"; exit 0; }
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
cat "$config/out.txt"
fail "the installed binary did not come up"
