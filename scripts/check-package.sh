#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs a Pelmora package into a fresh minimal Debian 12 root, the way a user would
# (apt install ./pelmora_*.deb, which pulls in what it depends on), and runs it there: every
# library of the binary resolves, `pelmora --version` names the package's version, and the
# application comes up on Qt's offscreen platform with its bundle. Takes a few minutes; run it
# before a release, as root (debootstrap and chroot need it).
# Usage: scripts/check-package.sh <pelmora_*.deb> [Debian mirror]
set -euo pipefail
deb=$(readlink -f "${1:?usage: $0 <pelmora_*.deb> [Debian mirror]}")
# The mirror this machine's own apt uses, unless one is named.
apt_mirror() {
    { grep -h '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '{print $2}'
      grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | awk '{print $2}'; } | grep -m1 . || true
}
mirror=${2:-$(apt_mirror)}
[ -n "$mirror" ] || { echo "no Debian mirror in /etc/apt: name one" >&2; exit 2; }
[ -f "$deb" ] || { echo "no package $deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "run as root (debootstrap and chroot need it)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "debootstrap missing: apt-get install debootstrap" >&2; exit 2; }
version=$(dpkg-deb -f "$deb" Version)

root=$(mktemp -d)
chmod 755 "$root" # apt downloads as its own user
mounted=()
cleanup() {
    for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m"; done
    rm -rf --one-file-system "$root" "$root.debootstrap.log"
}
trap cleanup EXIT
trap "exit 1" INT TERM
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "=== $* (at ${SECONDS} s)"; }

step "debootstrap bookworm (minbase) from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
    { tail -20 "$root.debootstrap.log"; fail "debootstrap failed"; }
mount -t proc proc "$root/proc" && mounted+=("$root/proc")

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

step "apt install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
in_root apt-get update -q >/dev/null
# Without the recommended packages: what it depends on alone must be enough to run.
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt install -y -q --no-install-recommends ./$(basename "$deb")" \
    >"$root/tmp/apt.log" 2>&1 || { tail -30 "$root/tmp/apt.log"; fail "apt install failed"; }

step "the installed application"
in_root test -x /usr/bin/pelmora || fail "no /usr/bin/pelmora"
missing=$(in_root ldd /usr/bin/pelmora | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries that do not resolve: $missing"
plugin=$(in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null || true)
[ -n "$plugin" ] || fail "no Qt X11 platform plugin installed"
missing=$(in_root ldd "$plugin" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries of the X11 platform plugin that do not resolve: $missing"
echo "every library of /usr/bin/pelmora and of Qt's X11 plugin resolves"

out=$(in_root pelmora --version 2>&1) || fail "pelmora --version failed: $out"
echo "pelmora --version: $out"
grep -qF "$version" <<<"$out" || fail "pelmora --version does not name the package's version $version"

# Up on the offscreen platform with its bundle, in a home of its own, for a few seconds.
in_root mkdir -p /tmp/home
rc=0
in_root env HOME=/tmp/home XDG_CONFIG_HOME=/tmp/home/.config PELMORA_DEBUG_LOG_DIR=/tmp \
    QT_QPA_PLATFORM=offscreen timeout 5 pelmora >"$root/tmp/run.log" 2>&1 || rc=$?
[ "$rc" -eq 124 ] || { cat "$root/tmp/run.log"; fail "pelmora ended by itself (status $rc) instead of running"; }
grep -q "App ready" "$root/tmp/Pelmora_debug.log" ||
    { cat "$root/tmp/run.log" "$root/tmp/Pelmora_debug.log"; fail "pelmora did not finish its launch"; }
echo "pelmora came up in the fresh root and ran until it was stopped"
step "$(basename "$deb") installs and runs on a fresh Debian 12"
