#!/usr/bin/env bash
# Makes the README's screenshots again.
#   screenshot.sh          docs/usb-kolvane-supply.png: the control panel's demo
#                          on a virtual display, set to 1500 V on channel 1
#                          and read for a while (needs build/ with tests)
#   screenshot.sh windows  docs/usb-kolvane-supply-windows.png: the real
#                          USBKolvaneSupply.exe under wine against two
#                          emulated supplies, driven by its settings files
#                          (needs build-windows/, from scripts/build-windows.sh)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = windows ]; then
  out=$PWD/docs/usb-kolvane-supply-windows.png
  record=$PWD/build-windows/screenshot-record
  mkdir -p "$record"
  bash tests/windows/hid_session.sh "$PWD/build-windows/wine-hid" \
    "$PWD/build-windows/host/emulated_supplies" --record "$record" supply:1:1000 supply:2:2000 -- bash -c '
    source tests/e2e/lib.sh
    data=$WINEPREFIX/drive_c/KORV/Kolvane
    fresh_data_folder "$data"
    wait_for 20 test -f "$2/opened"; sleep 1
    start_program wine build-windows/bin/USBKolvaneSupply.exe
    printf "C 0750 0\r\n" > "$data/Settings_2.txt"
    printf "G 0000 0\r\n" > "$data/Settings_1.txt"; sleep 1.5
    printf "S 1500 1\r\n" > "$data/Settings_1.txt"; sleep 2.5
    import -window "$wid" "$1"
    xdotool windowfocus --sync "$wid" key alt+x
    wait_for 5 bash -c "! kill -0 $pid 2>/dev/null"
  ' _ "$out" "$record"
  echo "wrote $out"
  exit 0
fi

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
