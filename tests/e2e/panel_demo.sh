#!/usr/bin/env bash
# The control panel's demo as a user drives it: clicks on its buttons and a
# set-point typed in, and the settings file written by another program.
# Usage: panel_demo.sh PROGRAM DATA_FOLDER   (under an X display)
set -u
source "$(dirname "$0")/lib.sh"
start_demo "$1" "$2"

# Where the controls stand in the window, which opens at its fitted size: the
# buttons in the right-hand column, the channel 1 set-point entry top left.
button_x=$((WIDTH - 53))
set_hv_y=59
usb_stop_y=199
usb_go_y=270
entry_1=(53 68)

sleep 1
[ "$(lines "$log1")" -eq 0 ] && [ "$(lines "$log2")" -eq 0 ] && pass "nothing logged before USB Go" \
  || fail "lines logged before USB Go"

click_at $button_x $usb_go_y
if wait_for 5 more_lines_than "$log1" 0; then
  before1=$(lines "$log1"); before2=$(lines "$log2")
  sleep 5
  d1=$(( $(lines "$log1") - before1 )); d2=$(( $(lines "$log2") - before2 ))
  # One a second; a loaded machine may deliver a tick late, never early.
  if [ $d1 -ge 3 ] && [ $d1 -le 6 ] && [ $d2 -ge 3 ] && [ $d2 -le 6 ]; then
    pass "USB Go: about one line a second on each channel ($d1 and $d2 in 5 s)"
  else
    fail "USB Go: $d1 and $d2 lines in 5 s"
  fi
else
  fail "USB Go: no line in channel 1's log"
fi

click_at "${entry_1[@]}"
xdotool key ctrl+a type 1500
click_at $button_x $set_hv_y
# The demo's supplies slew at 500 V/s: 1500 V is reached in 3 s and read
# within the second after.
if wait_for 6 last_line_is "$log1" "$(printf '1.500\t1500\t3')"; then
  pass "Set HV 1500 V positive: channel 1 logs 1.500, 1500, status 3"
else
  fail "Set HV: channel 1's last line is '$(last_line "$log1")'"
fi

click_at $button_x $usb_stop_y
expect_no_new_lines "USB Stop"
stopped2=$(lines "$log2")

# Another program starts and stops the supplies through Settings_1.txt.
printf 'G 0000 0\r\n' > "$data/Settings_1.txt"
if wait_for 4 more_lines_than "$log2" "$stopped2"; then
  pass "settings letter G: readings resume on both channels"
else
  fail "settings letter G: no new lines"
fi
# Demo > HV 2 plugged in, unchecked and checked again from the keyboard:
# the simulated supply is unplugged and plugged in again while reading.
toggle_hv_2() {
  xdotool windowfocus --sync "$wid"
  xdotool key alt+d
  sleep 0.5
  xdotool key Down Return
}
toggle_hv_2
sleep 1.5
unplugged1=$(lines "$log1") unplugged2=$(lines "$log2")
sleep 3
if [ "$(lines "$log2")" -eq "$unplugged2" ] && more_lines_than "$log1" "$unplugged1"; then
  pass "Demo menu: HV 2 unplugged, HV 1 still read"
else
  fail "Demo menu: after unplugging HV 2, $(( $(lines "$log1") - unplugged1 )) and $(( $(lines "$log2") - unplugged2 )) new lines"
fi
toggle_hv_2
wait_for 4 more_lines_than "$log2" "$unplugged2" && pass "Demo menu: HV 2 plugged in again and read" \
  || fail "Demo menu: HV 2 not read again"
printf 'C 0000 0\r\n' > "$data/Settings_1.txt"
expect_no_new_lines "settings letter C"

exit_with_alt_x
finish
