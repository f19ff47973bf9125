#!/usr/bin/env bash
# The real control panel under wine against two emulated supplies (loads 1000
# and 2000 kOhm on hidraw1 and hidraw2), driven by its settings files as a
# spreadsheet drives it and ended with Alt+X; both logs checked byte for byte
# in the prefix's data folder, and what each supply received.
# Usage: panel_under_wine.sh PROGRAM.exe RECORD_FOLDER
#   (inside hid_session.sh, under emulated_supplies --record RECORD_FOLDER)
set -u
source "$(dirname "$0")/../e2e/lib.sh"
program=$1 record=$2
data=$WINEPREFIX/drive_c/KORV/Kolvane
log1=$data/Output/Output_1.txt
log2=$data/Output/Output_2.txt
fresh_data_folder "$data"

# The program looks for supplies once, at start: wait until wine has taken
# both on.
wait_for 20 test -f "$record/opened" || { echo "wine never opened the emulated nodes" >&2; exit 1; }
sleep 1
start_program wine "$program"
title=$(xdotool getwindowname "$wid")
[ "$title" = "TORAN5200" ] && pass "the title is the supply's name" || fail "the title is '$title'"

sleep 2
[ "$(lines "$log1")" -eq 0 ] && [ "$(lines "$log2")" -eq 0 ] && pass "nothing logged before a Go" \
  || fail "lines logged before a Go"

# Channel 2's record changes under the same letter: no command, but its
# voltage is what the next Set sends.
printf 'C 0750 0\r\n' > "$data/Settings_2.txt"
printf 'G 0000 0\r\n' > "$data/Settings_1.txt"
wait_for 5 more_lines_than "$log2" 0 && pass "settings letter G: readings on both channels" \
  || fail "settings letter G: no reading"
printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
if wait_for 5 last_line_is "$log1" "$(printf '1.500\t1500\t3')" &&
   wait_for 3 last_line_is "$log2" "$(printf '0.375\t750\t1')"; then
  pass "settings letter S: 1500 V positive on channel 1, 750 V negative on channel 2"
else
  fail "settings letter S: last lines '$(last_line "$log1")' and '$(last_line "$log2")'"
fi
sleep 2
# No box in front of the user: no assertion, no error.
others=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$wid" \
  | while read -r w; do xdotool getwindowname "$w"; done)
[ -z "$others" ] && pass "no other window opened" || fail "other windows: $others"
printf 'C 0000 0\r\n' > "$data/Settings_1.txt"
expect_no_new_lines "settings letter C"

# Every byte of each log: readings at 0 V after the Go, then at the set-point.
whole_log() {
  perl -0777 -ne "exit(/\A(0\.000\t0\t3\r\n)+($2\r\n)+\z/ ? 0 : 1)" "$1"
}
whole_log "$log1" '1\.500\t1500\t3' && pass "channel 1's log, byte for byte" \
  || fail "channel 1's log: $(od -c "$log1" | head -n 20)"
whole_log "$log2" '0\.375\t750\t1' && pass "channel 2's log, byte for byte" \
  || fail "channel 2's log: $(od -c "$log2" | head -n 20)"

before1=$(tr -cd C < "$record/hidraw1" | wc -c)
before2=$(tr -cd C < "$record/hidraw2" | wc -c)
exit_with_alt_x
sleep 0.5
after1=$(tr -cd C < "$record/hidraw1" | wc -c)
after2=$(tr -cd C < "$record/hidraw2" | wc -c)
if [ $((after1 - before1)) -eq 1 ] && [ $((after2 - before2)) -eq 1 ]; then
  pass "one C to each supply at exit"
else
  fail "at exit: $((after1 - before1)) C to supply 1, $((after2 - before2)) to supply 2"
fi
echo "letters received: $(cat "$record/hidraw1") / $(cat "$record/hidraw2")"
finish
