#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running the
# programs need. Safe to run again: apt-get only adds what is missing.
# Usage: install-deps.sh [--windows]
#   --windows  also what cross-building the Windows programs and testing
#              them under wine need (scripts/build-windows.sh)
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  libwxgtk3.2-dev libgtk-3-dev
  at-spi2-core libatspi2.0-dev dbus
  libhidapi-dev libudev-dev
  fp-utils libchm-bin xchm groff-base
  libgtest-dev libgmock-dev libbenchmark-dev valgrind strace libx11-dev gnuplot-nox
  umockdev libumockdev-dev
  xvfb xauth xdotool x11-utils imagemagick
  xdg-utils udev
  fonts-dejavu-core
  locales-all
  acl
  desktop-file-utils
  libmosquitto-dev nlohmann-json3-dev mosquitto mosquitto-clients openssl
  dpkg-dev lintian adduser
)
if [ "${1:-}" = --windows ]; then
  # googletest: its sources, built with the cross compiler; dpkg-dev:
  # apt-get source unpacks wxWidgets' source package with it.
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine nsis googletest dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
