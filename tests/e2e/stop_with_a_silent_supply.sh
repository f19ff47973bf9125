#!/usr/bin/env bash
# The real control panel with one supply gone silent: a Set still reaches
# the other, and closing the window (Alt+F4) still sends that one "C" after
# the Set, so that no output keeps its voltage after the program is gone.
# Both supplies are read before; nothing is given up that answered.
# Usage: stop_with_a_silent_supply.sh PROGRAM RECORD_FOLDER DATA_FOLDER
#   (under emulated_supplies --record RECORD_FOLDER supply:1:... supply:2:...;
#   a PROGRAM ending in .exe runs under wine, in its wine session)
set -u
source "$(dirname "$0")/lib.sh"
program=$1 record=$2 data=$3
log1=$data/Output/Output_1.txt
log2=$data/Output/Output_2.txt
fresh_data_folder "$data"

start_on_emulated_supplies "$program" "$record"

printf 'G 0000 0\r\n' > "$data/Settings_1.txt"
if wait_for 10 more_lines_than "$log1" 1 && wait_for 5 more_lines_than "$log2" 1; then
  pass "both supplies read"
else
  fail "readings: $(lines "$log1") and $(lines "$log2") lines"
fi
: > "$record/silent-2"
wait_for 3 bash -c "! test -e '$record/silent-2'" || fail "supply 2 never went silent"
printf 'S 1000 1\r\n' > "$data/Settings_1.txt"
wait_for 10 last_line_is "$log1" "$(printf '1.000\t1000\t3')" && pass "the Set reached supply 1" \
  || fail "supply 1's last line: '$(last_line "$log1")'"
lines1=$(lines "$log1")
wait_for 5 more_lines_than "$log1" "$lines1" && pass "supply 1 is still read" || fail "supply 1 was given up"

exit_with_key alt+F4 Alt+F4
sleep 0.5
letters1=$(cat "$record/hidraw1")
letters2=$(cat "$record/hidraw2")
[[ $letters1 =~ S[^S]*C$ ]] && pass "supply 1 got 'C' after its Set, last" \
  || fail "supply 1 received: $letters1"
[[ $letters2 =~ C$ ]] && pass "the silent supply was sent 'C' too, last" || fail "supply 2 received: $letters2"
finish
