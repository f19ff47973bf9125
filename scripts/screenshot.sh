#!/usr/bin/env bash
# Makes the README's screenshots again.
#   screenshot.sh          docs/usb-kolvane-supply.png: the control panel's demo
#                          on a virtual display, set to 1500 V on channel 1
#                          and read for a while (needs build/ with tests)
#   screenshot.sh windows  docs/usb-kolvane-supply-windows.png: the real
#                          USBKolvaneSupply.exe under wine against two
#                          emulated supplies, driven by its settings files
#                          (needs build-windows/, from scripts/build-windows.sh)
#   screenshot.sh chart    docs/chart.png: the demo's chart window, 1 min
#                          span, over a run with a lost supply and a stop
#                          (needs build/ with tests)
#   screenshot.sh network-windows  docs/network-dialog-windows.png: the
#                          Network dialog of the real USBKolvaneSupply.exe
#                          under wine (needs build-windows/)
#   screenshot.sh chart-windows  docs/chart-windows.png: the same under wine,
#                          the real USBKolvaneSupply.exe, supply 2 unplugged
#                          from the emulated bus for a while
#   screenshot.sh board    docs/board.png: KolvaneBoard --demo, its three
#                          stations a few seconds in, one output tripped and
#                          one station offline
#                          (needs build/ and Mosquitto)
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = board ]; then
  cmake --build build --target KolvaneBoard >/dev/null
  out=$PWD/docs/board.png
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    build/bin/KolvaneBoard --demo & pid=$!
    wid=$(timeout 20 xdotool search --sync --onlyvisible --name "^KolvaneBoard" | head -n 1)
    [ -n "$wid" ] || { echo "no window" >&2; kill "$pid"; exit 1; }
    sleep 13                              # HV 2 of demo-bench-2 trips 4 s in, demo-bench-3 quits 10 s in
    import -window "$wid" "$1"
    xdotool windowfocus --sync "$wid" key ctrl+q
    for i in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill "$pid" 2>/dev/null || true
  ' _ "$out"
  echo "wrote $out"
  exit 0
fi

# under_wine OUT BODY: the real USBKolvaneSupply.exe under wine against two
# emulated supplies, on a fresh data folder; BODY (bash: $data, $wid, $1 the
# picture to write, $2 the emulated supplies' record folder) is run, then
# the program is quit.
under_wine() {
  local out=$1 body=$2 record=$PWD/build-windows/screenshot-record
  rm -rf "$record"; mkdir -p "$record"
  bash tests/windows/hid_session.sh "$PWD/build-windows/wine-hid" \
    "$PWD/build-windows/host/emulated_supplies" --record "$record" supply:1:1000 supply:2:2000 -- bash -c '
    source tests/e2e/lib.sh
    data=$WINEPREFIX/drive_c/KORV/Kolvane
    fresh_data_folder "$data"
    wait_for 20 test -f "$2/opened"; sleep 1
    start_program wine build-windows/bin/USBKolvaneSupply.exe
    eval "$3"
    # wine may keep the keyboard on another window of the program: ended
    # by a signal when Alt+X does not reach the main one.
    xdotool windowfocus --sync "$wid" key alt+x
    wait_for 5 bash -c "! kill -0 $pid 2>/dev/null" || kill "$pid"
  ' _ "$out" "$record" "$body"
  echo "wrote $out"
}

if [ "${1:-}" = windows ]; then
  under_wine "$PWD/docs/usb-kolvane-supply-windows.png" '
    printf "C 0750 0\r\n" > "$data/Settings_2.txt"
    printf "G 0000 0\r\n" > "$data/Settings_1.txt"; sleep 1.5
    printf "S 1500 1\r\n" > "$data/Settings_1.txt"; sleep 2.5
    import -window "$wid" "$1"'
  exit 0
fi

# The run both chart pictures show, driven through the settings files, with
# HV 2 lost for a while and a stop; then the chart window at its 1 min span
# is written to $1. Each mode says how HV 2 goes and comes (hv_2_out,
# hv_2_back); $data and $wid are the program's.
chart_run='
  settings() { printf "%s\r\n" "$1" > "$data/Settings_1.txt"; printf "%s\r\n" "$2" > "$data/Settings_2.txt"; }
  settings "G 1500 1" "C 1200 1"; sleep 1.5
  settings "S 1500 1" "S 1200 1"; sleep 6
  hv_2_out; sleep 6; hv_2_back; sleep 6
  settings "C 1500 1" "S 1200 1"; sleep 6    # stopped
  settings "G 1500 1" "S 1200 1"; sleep 1.5
  settings "S 1800 1" "S 1200 1"; sleep 8
  xdotool windowfocus --sync "$wid" key ctrl+t; sleep 2
  chart=$(xdotool search --sync --onlyvisible --name "^Chart" | head -n 1)
  xdotool windowfocus --sync "$chart"; sleep 0.5
  xdotool key Home; sleep 1.5                # the span: 1 min
  xdotool mousemove 1000 760; sleep 0.5
  import -window "$chart" "$1"'

if [ "${1:-}" = network-windows ]; then
  under_wine "$PWD/docs/network-dialog-windows.png" '
    xdotool windowfocus --sync "$wid" key ctrl+n
    dialog=$(xdotool search --sync --onlyvisible --name "^Network\$" | head -n 1); sleep 1
    import -window "$dialog" "$1"
    xdotool windowfocus --sync "$dialog" key Escape; sleep 0.5'
  exit 0
fi

if [ "${1:-}" = chart-windows ]; then
  # HV 2 taken off the emulated bus and put back.
  under_wine "$PWD/docs/chart-windows.png" '
    record=$2
    hv_2_out() { touch "$record/unplug-2"; }
    hv_2_back() { touch "$record/plug-2"; }'"$chart_run"
  exit 0
fi

if [ "${1:-}" = chart ]; then
  cmake --build build --target USBKolvaneSupply-demo-e2e >/dev/null
  out=$PWD/docs/chart.png
  # HV 2 unplugged and plugged back from the demo's Demo menu.
  xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
    source tests/e2e/lib.sh
    start_demo build/bin/USBKolvaneSupply-demo-e2e build/e2e/panel-data >/dev/null
    hv_2_out() { xdotool windowfocus --sync "$wid" key alt+d; sleep 0.5; xdotool key Down Return; }
    hv_2_back() { hv_2_out; }
    eval "$2"
    kill "$pid"
  ' _ "$out" "$chart_run"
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
