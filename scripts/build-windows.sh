#!/usr/bin/env bash
# Cross-builds the Windows programs (USBKolvaneSupply.exe, KolvaneExcel.exe and
# their demos) into build-windows/bin: installs mingw-w64 and wine, builds
# wxMSW into its cache folder once (scripts/build-wxmsw.sh), the MQTT client
# library with OpenSSL likewise (scripts/build-mqtt-windows.sh), then the project.
# Usage: bash scripts/build-windows.sh      (as root)
# KOLVANE_WX_CACHE: where both are kept (default /var/cache/kolvane).
set -euo pipefail
cd "$(dirname "$0")/.."
# The Linux build's packages too: the tests run host programs (umockdev,
# Xvfb, the emulated supplies built with g++) beside wine.
bash scripts/install-deps.sh --windows
wx=$(bash scripts/build-wxmsw.sh ${KOLVANE_WX_CACHE:+"$KOLVANE_WX_CACHE"} | tail -n 1)
# The MQTT client library and OpenSSL, static, into the same cache folder.
mqtt=$(bash scripts/build-mqtt-windows.sh ${KOLVANE_WX_CACHE:+"$KOLVANE_WX_CACHE"} | tail -n 1)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE="$PWD/windows/toolchain-mingw-w64.cmake" \
  -DKOLVANE_WX_PREFIX="$wx" -DKOLVANE_MQTT_PREFIX="$mqtt" -DCMAKE_BUILD_TYPE=Release -DKOLVANE_WERROR=ON
cmake --build build-windows -j"$(nproc)"
