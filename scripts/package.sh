#!/usr/bin/env bash
# Builds the Debian packages kolvane and kolvane-demo into build-deb/packages,
# with Debian's hardening flags, and checks them with lintian.
# Usage: bash scripts/package.sh        (after scripts/install-deps.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CFLAGS=$(dpkg-buildflags --get CFLAGS) CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
LDFLAGS=$(dpkg-buildflags --get LDFLAGS) \
  cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DKOLVANE_BUILD_TESTS=OFF -DKOLVANE_BUILD_BENCHMARKS=OFF -DKOLVANE_WERROR=ON >/dev/null
cmake --build build-deb -j"$(nproc)"
rm -rf build-deb/packages
cpack --config build-deb/CPackConfig.cmake -B build-deb/packages >/dev/null
ls -l build-deb/packages/*.deb
lintian --info --display-info --no-tag-display-limit build-deb/packages/*.deb
