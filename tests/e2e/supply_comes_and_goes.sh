#!/usr/bin/env bash
# The real control panel on two emulated supplies (hidraw1 and hidraw2)
# while one is unplugged and plugged in again: while reading, and while
# stopped, and while a Stop is asked for (the supply, its output on, is
# sent 'C' first when it comes back). Checked through the logs and through
# what each supply received.
# Usage: supply_comes_and_goes.sh PROGRAM RECORD_FOLDER DATA_FOLDER
#   (under emulated_supplies --record RECORD_FOLDER supply:1:... supply:2:...;
#   a PROGRAM ending in .exe runs under wine, in its wine session)
set -u
source "$(dirname "$0")/lib.sh"
program=$1 record=$2 data=$3
log1=$data/Output/Output_1.txt
log2=$data/Output/Output_2.txt
fresh_data_folder "$data"
start_on_emulated_supplies "$program" "$record"
letters() { cat "$record/hidraw$1" 2>/dev/null; }

# Reading: supply 2 goes; channel 1 goes on; supply 2 comes back at node
# 22 (its serial number and port as before) and is only read.
printf 'G 0000 0\r\n' > "$data/Settings_1.txt"
wait_for 5 more_lines_than "$log2" 1 || fail "no readings after G"
touch "$record/unplug-2"
sleep 1.5
lost1=$(lines "$log1") lost2=$(lines "$log2")
sleep 3
[ "$(lines "$log2")" -eq "$lost2" ] && pass "reading: nothing logged for the unplugged supply" \
  || fail "reading: lines logged for the unplugged supply"
more_lines_than "$log1" "$lost1" && pass "reading: the other supply is still read" \
  || fail "reading: the other supply is no longer read"
touch "$record/plug-2"
wait_for 10 more_lines_than "$log2" "$lost2" && pass "reading: the supply is read again on channel 2" \
  || fail "reading: channel 2 never read again"
[ -n "$(letters 22)" ] && [ -z "$(letters 22 | tr -d R)" ] \
  && pass "reading: the supply found again received only reads ($(letters 22))" \
  || fail "reading: the supply found again received '$(letters 22)'"

# Stopped: supply 1 goes and comes back at node 21; it is sent nothing
# until the next Go.
printf 'C 0000 0\r\n' > "$data/Settings_1.txt"
expect_no_new_lines "stopped"
touch "$record/unplug-1"
sleep 1
touch "$record/plug-1"
wait_for 5 test -f "$record/hidraw21" || fail "stopped: the supply did not come back"
sleep 3
[ -z "$(letters 21)" ] && pass "stopped: the supply found again was sent nothing" \
  || fail "stopped: the supply found again received '$(letters 21)'"
stopped1=$(lines "$log1")
printf 'G 0000 0\r\n' > "$data/Settings_1.txt"
wait_for 5 more_lines_than "$log1" "$stopped1" && pass "stopped: after G channel 1 reads the supply found again" \
  || fail "stopped: channel 1 never read again"
[ "$(letters 21 | head -c 1)" = G ] && pass "stopped: its first report was the Go" \
  || fail "stopped: it received '$(letters 21)'"

# On, then away while a Stop is asked for: the supply keeps its output on,
# so back at node 42 it is sent 'C' before anything else, and the event log
# says so.
# What an earlier run recorded for node 42 goes first: the wait below would
# take it for this run's.
rm -f "$record/hidraw42"
touch "$record/unplug-22"
sleep 1.5
printf 'C 0000 0\r\n' > "$data/Settings_1.txt"
sleep 1.5
touch "$record/plug-22"
wait_for 10 test -s "$record/hidraw42" || fail "missed Stop: the supply came back and was sent nothing"
[ "$(letters 42 | head -c 1)" = C ] && pass "missed Stop: the supply back was sent 'C' first ($(letters 42))" \
  || fail "missed Stop: the supply back received '$(letters 42)'"
wait_for 5 grep -q "HV 2 came back; sent Stop, as asked while it was away" "$data/Output/Events.txt" \
  && pass "missed Stop: the event log says so" || fail "missed Stop: no event"
echo "letters received: $(letters 1) / $(letters 2) / $(letters 21) / $(letters 22) / $(letters 42)"
exit_with_alt_x
finish
