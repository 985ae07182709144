#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The one version is project()'s: the newest entry of debian/changelog and the newest release of
# the AppStream data name it, on the same day.
# Usage: version_check.sh <source folder> <version>
set -u
source=$1 version=$2
fail() { echo "FAIL: $*"; exit 1; }
changelog=$source/debian/changelog
metainfo=$source/Sources/app/io.pelmora.Pelmora.metainfo.xml

top=$(head -1 "$changelog")
[[ $top =~ ^pelmora\ \(([^\)]*)\)\  ]] || fail "the first line of debian/changelog is no entry of pelmora: $top"
[ "${BASH_REMATCH[1]}" = "$version" ] ||
    fail "debian/changelog's newest entry is ${BASH_REMATCH[1]}, project() says $version"
trailer=$(grep -m1 '^ -- ' "$changelog")
[[ $trailer =~ \>\ \ (.*)$ ]] || fail "the newest entry of debian/changelog has no date: $trailer"
changed=$(LC_ALL=C date -u -d "${BASH_REMATCH[1]}" +%F) || fail "unreadable date in: $trailer"

release=$(grep -o '<release [^>]*>' "$metainfo" | head -1)
[[ $release =~ version=\"([^\"]*)\" ]] || fail "the AppStream data has no release"
[ "${BASH_REMATCH[1]}" = "$version" ] ||
    fail "the newest release of the AppStream data is ${BASH_REMATCH[1]}, project() says $version"
[[ $release =~ date=\"([^\"]*)\" ]] || fail "the newest release of the AppStream data has no date"
[ "${BASH_REMATCH[1]}" = "$changed" ] ||
    fail "the AppStream release is dated ${BASH_REMATCH[1]}, debian/changelog's entry $changed"
echo "version $version in project(), debian/changelog and the AppStream data, of $changed"
