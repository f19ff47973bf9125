#!/usr/bin/env bash
# Makes docs/usb-kolvane-supply.png again: the control panel's demo on a
# virtual display, started, set to 1500 V on channel 1 and read for a while.
# Needs a build with tests (bash scripts/test.sh, or cmake and build in build/).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target USBKolvaneSupply-demo-e2e >/dev/null
out=$PWD/docs/usb-kolvane-supply.png
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  source tests/e2e/lib.sh
  # build/e2e/panel-data: the folder this build of the demo uses
  start_demo build/bin/USBKolvaneSupply-demo-e2e build/e2e/panel-data
  click_at $((WIDTH - 53)) 270          # USB Go
  click_at 53 68; xdotool key ctrl+a type 1500
  click_at $((WIDTH - 53)) 59           # Set HV
  sleep 2.5
  import -window "$wid" "$1"
  kill "$pid"
' _ "$out"
echo "wrote $out"
