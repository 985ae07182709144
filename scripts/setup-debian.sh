#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs every Debian package the build, the tests and the show need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev zlib1g-dev libpng-dev console-data
  qt6-base-dev qt6-base-private-dev libpulse-dev libasound2-dev pulseaudio pulseaudio-utils
  libx11-dev libxss-dev libxext-dev libxi-dev libxcb1-dev libxkbcommon-dev libxinerama-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols qt6-wayland sway wtype grim
  xvfb xauth xdotool x11-apps imagemagick dbus dbus-bin sox librsvg2-bin
  x11-xserver-utils x11-xkb-utils x11-utils tigervnc-standalone-server desktop-file-utils xscreensaver
  python3-dbus python3-gi
  procps
  fonts-glasstty locales
  lintian appstream man-db trayer openbox xcompmgr
  # The source package (dpkg-buildpackage), hardening-check, and a fresh root for check-package.sh.
  debhelper dpkg-dev devscripts debootstrap
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
need_root() {
  [ ${#sudo_cmd[@]} -eq 0 ] || command -v sudo >/dev/null || { echo "setup: need root or sudo to $1" >&2; exit 1; }
}

# Another apt (an unattended upgrade, a second set-up) may hold a package lock for a while:
# wait for it instead of failing. apt-get waits for dpkg's own lock; the locks of the package
# lists and of the download cache are waited for here, by trying again.
lock_wait=600
apt_get() {
  local waited=0 log rc
  log=$(mktemp)
  for (( ; ; )); do
    rc=0
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait "$@" 2>"$log" || rc=$?
    cat "$log" >&2
    if [ $rc -eq 0 ] || ! grep -q 'Could not get lock\|Unable to lock\|is held by process' "$log" ||
      [ $waited -ge $lock_wait ]; then
      rm -f "$log"
      return $rc
    fi
    [ $waited -gt 0 ] || echo "setup: another apt holds a package lock; waiting (up to $lock_wait s)" >&2
    sleep 5
    waited=$((waited + 5))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  need_root "install: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update
  apt_get install -y --no-install-recommends "${missing[@]}"
fi

# The tests run the guests under a German locale (decimal comma) too.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  need_root "generate the locale de_DE.UTF-8"
  if grep -q '^# *de_DE\.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  else
    echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen
fi
