#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs a Pelmora package into a fresh minimal Debian 12 root, the way a user would
# (apt install ./pelmora_*.deb, which pulls in what it depends on), and runs it there: every
# library of the binary and of Qt's X11 plugin resolves, and the package's own smoke test
# (debian/tests/smoke: the version, the menu entry, the AppStream data, a launch on Qt's
# offscreen platform with its bundle) passes. Counts the packages an install with the
# recommended ones pulls in (at most 200), purges the package and checks nothing of it is left.
# Takes a few minutes; run it before a release, as root (debootstrap and chroot need it).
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
smoke=$(readlink -f "$(dirname "$0")/../debian/tests/smoke")
[ -f "$smoke" ] || { echo "no $smoke" >&2; exit 2; }
limit=200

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

name=$(basename "$deb")
cp "$deb" "$root/tmp/"
in_root apt-get update -q >/dev/null
step "what apt install ./$name pulls in with the recommended packages"
in_root sh -c "cd /tmp && apt-get install -s ./$name" >"$root/tmp/simulate.log" 2>&1 ||
    { tail -30 "$root/tmp/simulate.log"; fail "apt cannot install the package"; }
pulled=$(sed -n 's/^\([0-9]*\) upgraded, \([0-9]*\) newly installed.*/\2/p' "$root/tmp/simulate.log")
[ -n "$pulled" ] || { tail -5 "$root/tmp/simulate.log"; fail "apt did not say how many packages it installs"; }
echo "with recommends: $pulled new packages (the package itself included)"

step "apt install --no-install-recommends ./$name"
# What it depends on alone must be enough to run.
before=$(in_root dpkg-query -W -f '${Package}\n' | sort)
in_root sh -c "cd /tmp && DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends ./$name" \
    >"$root/tmp/apt.log" 2>&1 || { tail -30 "$root/tmp/apt.log"; fail "apt install failed"; }
after=$(in_root dpkg-query -W -f '${Package}\n' | sort)
echo "without recommends: $(($(wc -l <<<"$after") - $(wc -l <<<"$before"))) new packages"
# Where the count goes: what the recommended ones would add to that.
recommended=$(sed -n 's/^Inst \([^ ]*\) .*/\1/p' "$root/tmp/simulate.log" | sort | comm -23 - <(echo "$after"))
echo "the recommended ones add $(grep -c . <<<"$recommended" || true): $(tr '\n' ' ' <<<"$recommended")"

step "the installed application"
plugin=$(in_root sh -c 'ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so' 2>/dev/null || true)
[ -n "$plugin" ] || fail "no Qt X11 platform plugin installed"
missing=$(in_root ldd "$plugin" | grep 'not found' || true)
[ -z "$missing" ] || fail "libraries of the X11 platform plugin that do not resolve: $missing"
# The smoke test's own needs (debian/tests/control), then the test itself.
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends appstream desktop-file-utils" \
    >>"$root/tmp/apt.log" 2>&1 || { tail -30 "$root/tmp/apt.log"; fail "cannot install the smoke test's needs"; }
cp "$smoke" "$root/tmp/smoke"
in_root sh /tmp/smoke || fail "the smoke test failed in the fresh root"

step "apt purge pelmora"
in_root sh -c "DEBIAN_FRONTEND=noninteractive apt-get purge -y -q pelmora" >>"$root/tmp/apt.log" 2>&1 ||
    { tail -30 "$root/tmp/apt.log"; fail "apt purge failed"; }
left=$(in_root sh -c 'ls -d /usr/bin/pelmora /usr/share/pelmora /usr/share/doc/pelmora /usr/share/applications/io.pelmora.Pelmora.desktop 2>/dev/null' || true)
[ -z "$left" ] || fail "purged, the package leaves: $left"

[ "$pulled" -le "$limit" ] || fail "with recommends the package pulls in $pulled new packages, more than $limit"
step "$name installs, runs and purges on a fresh Debian 12"
