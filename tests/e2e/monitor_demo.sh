#!/usr/bin/env bash
# The monitor's demo commanded only through the settings files, as a
# spreadsheet commands it: Go, then a Set per channel, a Set in a
# spreadsheet's comma-separated export, then Stop. The status bar is read as
# a screen reader reads it, with ATSPI_PROBE.
# Usage: monitor_demo.sh PROGRAM DATA_FOLDER ATSPI_PROBE
#        (under an X display and a session bus)
set -u
probe=$3
source "$(dirname "$0")/lib.sh"
start_demo "$1" "$2"

sleep 1.5
[ "$(lines "$log1")" -eq 0 ] && pass "nothing logged while the files hold C" || fail "lines before Go"

printf 'G 0000 0\r\n' > "$data/Settings_1.txt"
if wait_for 4 more_lines_than "$log1" 1 && wait_for 2 more_lines_than "$log2" 1; then
  pass "G: both channels read and logged"
else
  fail "G: logs have $(lines "$log1") and $(lines "$log2") lines"
fi

printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf 'S 0750 0\r\n' > "$data/Settings_2.txt"
if wait_for 4 last_line_is "$log1" "$(printf '1.500\t1500\t3')"; then
  pass "S 1500 1 on channel 1: 1.500 mA, 1500 V, status 3"
else
  fail "S on channel 1: last line '$(last_line "$log1")'"
fi
if wait_for 4 last_line_is "$log2" "$(printf '0.375\t750\t1')"; then
  pass "S 0750 0 on channel 2: 0.375 mA, 750 V, status 1"
else
  fail "S on channel 2: last line '$(last_line "$log2")'"
fi

# Saved as CSV, "S,0750,1" reads as one token, 7501 V: not clamped to 3100 V
# but refused, and channel 1 stays at 1500 V.
printf 'X 0000 0\r\n' > "$data/Settings_1.txt"
sleep 1
printf 'S,0750,1\r\n' > "$data/Settings_1.txt"
status_is() { "$probe" "$pid" | grep -qxF "status bar	$1"; }
if wait_for 4 status_is "Error, settings voltage 7501 out of range"; then
  pass "S,0750,1: the status bar says the voltage 7501 is out of range"
else
  fail "S,0750,1: the status bar does not say why: $("$probe" "$pid" | grep '^status bar')"
fi
before=$(lines "$log1")
if wait_for 3 more_lines_than "$log1" "$before" && last_line_is "$log1" "$(printf '1.500\t1500\t3')"; then
  pass "S,0750,1: channel 1 still reads 1500 V"
else
  fail "S,0750,1: channel 1's last line is '$(last_line "$log1")'"
fi

printf 'C 0000 0\r\n' > "$data/Settings_1.txt"
expect_no_new_lines "C"

exit_with_alt_x
finish
