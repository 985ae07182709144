#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the show need.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libssl-dev zlib1g-dev libpng-dev console-data
  qt6-base-dev qt6-multimedia-dev
  libx11-dev libxss-dev libxext-dev libxi-dev
  libwayland-dev wayland-protocols plasma-wayland-protocols qt6-wayland sway wtype
  xvfb xauth xdotool x11-apps imagemagick dbus dbus-bin sox librsvg2-bin
  x11-xserver-utils x11-xkb-utils tigervnc-standalone-server xscreensaver
  python3-dbus python3-gi
  fonts-glasstty
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
