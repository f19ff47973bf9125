#!/usr/bin/env bash
# Installs what is needed, builds, lays out the data folder if it is missing,
# and starts the control panel's demo against two simulated supplies.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target USBKolvaneSupply-demo

# The demo's own data folder, never the real one.
data=$(sed -n 's/^KOLVANE_DEMO_DATA_DIR:[A-Z]*=//p' build/CMakeCache.txt)
cmake --build build --target kolvane_help
perl packaging/make-data-folder.pl "$data" "" "build/help/KLVN Help.chm"

if [ -n "${DISPLAY:-}" ]; then
  exec build/bin/USBKolvaneSupply-demo
fi
echo "No X display here: the demo runs on a virtual one (Xvfb) until you stop it with Ctrl+C."
exec xvfb-run -a -s "-screen 0 1024x768x24" build/bin/USBKolvaneSupply-demo
