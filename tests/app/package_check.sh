#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A Debian package of Pelmora: lintian finds nothing to report, and it holds the stripped binary
# (no .comment), the bundle, the menu entry, the icons, a clean manual page, valid AppStream data
# whose newest release is the package's version, a machine-readable copyright and xz-compressed
# contents. Given a build folder it checks the quick package cpack makes there; given a .deb
# (from dpkg-buildpackage), that one, with lintian --pedantic: no tag but the overridden ones.
# Usage: package_check.sh <build folder | pelmora_*.deb> <version>
set -u
given=$1 version=$2
tools="lintian dpkg-deb desktop-file-validate appstreamcli man lexgrog readelf"
[ -d "$given" ] && tools="$tools cpack dpkg-shlibdeps"
for tool in $tools; do
    command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

if [ -d "$given" ]; then
    (cd "$given" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack failed"; }
    deb=$work/out/pelmora_${version}_$(dpkg --print-architecture).deb
    [ -f "$deb" ] || { ls "$work/out"; fail "no $(basename "$deb")"; }
    # The quick package is built with the build's own flags, not Debian's hardening.
    lintian --allow-root --fail-on error,warning "$deb" || fail "lintian reports the package"
else
    deb=$(readlink -f "$given")
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "$(basename "$deb") is not version $version"
    report=$(lintian --allow-root --pedantic --display-info --fail-on error,warning,info,pedantic "$deb") ||
        { echo "$report"; fail "lintian --pedantic reports the package"; }
    echo "${report:-lintian --pedantic: no tag}"
fi
ar t "$deb" | grep -qx 'data.tar.xz' || fail "the contents are not xz-compressed: $(ar t "$deb" | tr '\n' ' ')"
root=$work/root
dpkg-deb -x "$deb" "$root"
for f in usr/bin/pelmora usr/bin/pelmora-guard usr/share/pelmora/Pelmora_Pelmora.bundle/cp437_8x16.png \
         usr/share/applications/io.pelmora.Pelmora.desktop usr/share/metainfo/io.pelmora.Pelmora.metainfo.xml \
         usr/share/man/man1/pelmora.1.gz usr/share/icons/hicolor/scalable/apps/pelmora.svg \
         usr/share/icons/hicolor/16x16/apps/pelmora.png usr/share/doc/pelmora/copyright \
         usr/share/doc/pelmora/changelog.gz usr/share/lintian/overrides/pelmora; do
    [ -s "$root/$f" ] || fail "the package holds no /$f"
done
readelf -S "$root/usr/bin/pelmora" | grep -q '\.debug_\|\.symtab' && fail "the packaged binary is not stripped"
readelf -S "$root/usr/bin/pelmora" | grep -q '\.comment' && fail "the packaged binary keeps the compiler's .comment"
head -1 "$root/usr/share/doc/pelmora/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not machine-readable"
for license in GPL-2+ GPL-2 OFL-1.1; do
    grep -qx "License: $license" "$root/usr/share/doc/pelmora/copyright" || fail "the copyright file has no $license"
done
depends=$(dpkg-deb -f "$deb" Depends) recommends=$(dpkg-deb -f "$deb" Recommends) suggests=$(dpkg-deb -f "$deb" Suggests)
grep -q libqt6widgets6 <<<"$depends" || fail "Depends names no Qt: $depends"
# A session bus, but not the one apt takes for Debian's default, which brings systemd along;
# named before Qt's GUI library, whose recommended GTK theme would settle it as that default.
bus=${depends%%"dbus-x11 | dbus-session-bus"*}
[ "$bus" != "$depends" ] || fail "the session bus is not a dependency: $depends"
grep -q libqt6gui6 <<<"$bus" && fail "the session bus comes after Qt's GUI library: $depends"
grep -qF 'dbus-user-session' <<<"$depends, $recommends" && fail "dbus-user-session (and with it systemd) is asked for"
grep -qw qt6-qpa-plugins <<<"$depends" || fail "Qt's X11 platform plugin is not a dependency"
grep -qw qt6-wayland <<<"$recommends" || fail "Qt's Wayland platform plugin is not recommended: $recommends"
for p in fonts-glasstty gnome-shell-extension-appindicator; do
    grep -qw "$p" <<<"$suggests" || fail "$p is not suggested: $suggests"
done

desktop=$root/usr/share/applications/io.pelmora.Pelmora.desktop
desktop-file-validate "$desktop" || fail "invalid .desktop entry"
grep -qx 'StartupWMClass=io.pelmora.Pelmora' "$desktop" || fail "the .desktop entry names no StartupWMClass of its own"
metainfo=$root/usr/share/metainfo/io.pelmora.Pelmora.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "invalid AppStream data"
grep -q '<project_license>GPL-2.0-or-later</project_license>' "$metainfo" || fail "the AppStream data names no licence"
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
