#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian package of a release build: cpack makes it, lintian finds nothing to report, and it
# holds the stripped binary, the bundle, the menu entry, the icons, a clean manual page and valid
# AppStream data whose newest release is the package's version.
# Usage: package_check.sh <build folder> <version>
set -u
build=$1 version=$2
for tool in cpack lintian dpkg-deb dpkg-shlibdeps desktop-file-validate appstreamcli man lexgrog readelf; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$work/out/pelmora_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }

lintian --allow-root --fail-on error,warning "$deb" || fail "lintian reports the package"

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/pelmora usr/bin/pelmora-guard usr/share/pelmora/Pelmora_Pelmora.bundle/cp437_8x16.png \
         usr/share/applications/io.pelmora.Pelmora.desktop usr/share/metainfo/io.pelmora.Pelmora.metainfo.xml \
         usr/share/man/man1/pelmora.1.gz usr/share/icons/hicolor/scalable/apps/pelmora.svg \
         usr/share/icons/hicolor/16x16/apps/pelmora.png usr/share/doc/pelmora/copyright; do
    [ -s "$root/$f" ] || fail "the package holds no /$f"
done
readelf -S "$root/usr/bin/pelmora" | grep -q '\.debug_\|\.symtab' && fail "the packaged binary is not stripped"
dpkg-deb -f "$deb" Depends | grep -q libqt6widgets6 || fail "Depends names no Qt: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Recommends | grep -q dbus-user-session || fail "the session bus is not recommended"

desktop-file-validate "$root/usr/share/applications/io.pelmora.Pelmora.desktop" || fail "invalid .desktop entry"
metainfo=$root/usr/share/metainfo/io.pelmora.Pelmora.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "invalid AppStream data"
launchable=$(grep -o '<launchable type="desktop-id">[^<]*' "$metainfo" | cut -d'>' -f2)
[ -f "$root/usr/share/applications/$launchable" ] || fail "the AppStream data launches $launchable, which the package lacks"
[ "${launchable%.desktop}" = "$(grep -o '<id>[^<]*' "$metainfo" | cut -d'>' -f2)" ] ||
    fail "the AppStream id is not the name of the menu entry $launchable"
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
[ "$newest" = "$version" ] || fail "the newest release in the AppStream data is $newest, the package is $version"
man=$root/usr/share/man/man1/pelmora.1.gz
lexgrog "$man" >/dev/null || fail "the manual page has no NAME line"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$man" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page has faults: $warnings"
for option in --start --settings --quit --help --version; do
    zcat "$man" | grep -q -- "${option//-/\\\\-}" || fail "the manual page does not name $option"
done
# Every settings key README's table and "Where things live" name is in the manual page.
readme=$(dirname "$0")/../../README.md
keys=$( (grep '^| `' "$readme" | cut -d'|' -f2; grep -o 'Pelmora_[A-Za-z]*' "$readme") | grep -o '[A-Za-z_0-9]\+' | sort -u)
text=$(zcat "$man")
for key in $keys; do
    grep -qw -- "$key" <<<"$text" || fail "the manual page does not name the setting $key"
done
echo "$(basename "$deb"): lintian-clean; desktop entry, AppStream data and manual page valid"
