#!/usr/bin/env bash
# The real control panel with HV 1 protected (a limit, ramps, a trip) as a
# lab would set it in Protection.txt, on emulated supplies that record every
# report with its time:
# - nothing is sent at start;
# - a Set from the settings file ramps: no set-point step larger than the
#   rate allows in the time since the one before (plus 1 V of rounding and
#   10 ms of the two clocks' difference), and the last step is the target;
# - HV 1 shorted: 'C' reaches it within the trip time plus one reading of
#   the first reading over the level, and HV 2 goes on;
# - no Go and no Set reach the tripped HV 1, from the settings file or the
#   buttons; HV 2 still takes them;
# - quit and start again: nothing sent at start, HV 1 still latched.
# Usage: protection.sh PROGRAM RECORD_FOLDER DATA_FOLDER
#   (under emulated_supplies --record RECORD_FOLDER supply:1:1000 supply:2:2000;
#   a PROGRAM ending in .exe runs under wine, in its wine session)
set -u
source "$(dirname "$0")/lib.sh"
program=$1 record=$2 data=$3
log1=$data/Output/Output_1.txt
log2=$data/Output/Output_2.txt
events=$data/Output/Events.txt
fresh_data_folder "$data"
rm -f "$data/Output/Trips.txt" "$events"
rate_up=200 rate_down=400 trip_ma=5 trip_s=1
cat > "$data/Protection.txt" <<EOF
HV1.limit_V = 2000
HV1.ramp_up_V_per_s = $rate_up
HV1.ramp_down_V_per_s = $rate_down
HV1.trip_mA = $trip_ma
HV1.trip_time_s = $trip_s
EOF

# Lines of DIR/reportsN: ms letter counts polarity current.
reports() { cat "$record/reports$1" 2>/dev/null; }
letters_since() { tail -c +"$(($2 + 1))" "$record/hidraw$1" 2>/dev/null; }
sent_count() { stat -c %s "$record/hidraw$1" 2>/dev/null || echo 0; }

start_on_emulated_supplies "$program" "$record"
sleep 2
[ "$(sent_count 1)" -eq 0 ] && [ "$(sent_count 2)" -eq 0 ] && pass "nothing sent at start" \
  || fail "sent at start: '$(cat "$record/hidraw1")' '$(cat "$record/hidraw2")'"

printf 'G 0000 1\r\n' > "$data/Settings_1.txt"
wait_for 10 more_lines_than "$log2" 1 || fail "no readings after G"
printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
if wait_for 20 last_line_is "$log1" "$(printf '1.500\t1500\t3')"; then
  pass "HV 1 ramped to 1500 V"
else
  fail "HV 1 never reached 1500 V: '$(last_line "$log1")'"
fi
# Every step within the rate: |dV| <= rate * min(dt, 0.5 s) + 1 V, where dt
# is the time since the set-point before (0 V when HV 1 came on).
steps=$(reports 1 | awk -v up=$rate_up -v down=$rate_down '
  $2 == "S" { v = $3 / 19.8591; n++
    if (n > 1) { dt = ($1 - t) / 1000; if (dt > 0.5) dt = 0.5
      rate = (v > prev) ? up : down
      d = v - prev; if (d < 0) d = -d
      if (d > rate * (dt + 0.010) + 1.5) { printf "step %d: %.1f V in %.3f s\n", n, d, dt; bad++ } }
    prev = v; t = $1 }
  END { printf "%d steps, %d too large\n", n, bad + 0 }')
case $steps in
  *" 0 too large") pass "no set-point step beyond the rate ($steps)" ;;
  *) fail "ramp: $steps" ;;
esac
[ "$(reports 1 | awk '$2 == "S" { n++ } END { print n + 0 }')" -ge 10 ] && pass "the ramp took many steps" \
  || fail "the ramp was not stepped: $(reports 1 | awk '$2 == "S"' | head -3)"
# HV 2 has no ramp: one Set, at once.
[ "$(reports 2 | awk '$2 == "S" { n++ } END { print n + 0 }')" -eq 1 ] && pass "HV 2 jumped, as always" \
  || fail "HV 2's Sets: $(reports 2 | awk '$2 == "S"')"

# A set-point above the limit is refused; the file's letter counts as acted on.
printf 'X 0000 1\r\n' > "$data/Settings_1.txt"; sleep 1
before=$(sent_count 1)
printf 'S 2500 1\r\n' > "$data/Settings_1.txt"; sleep 2
[[ "$(letters_since 1 "$before")" != *S* ]] && pass "2500 V over the 2000 V limit: not sent" \
  || fail "over the limit, HV 1 got: $(letters_since 1 "$before")"
grep -q "HV 1: 2500 V is over the limit of 2000 V; not set" "$events" && pass "the refusal is in the event log" \
  || fail "no refusal in $events: $(tail -3 "$events" 2>/dev/null)"

# Shorted: the first reading over the level, then 'C' within the trip time
# plus one reading (1 s), and a little for the two processes' clocks.
: > "$record/short-1"
if wait_for 10 bash -c "grep -q ' C ' '$record/reports1'"; then
  first_over=$(reports 1 | awk -v level=$trip_ma '$5 > level * 1000 { print $1; exit }')
  stop_at=$(reports 1 | awk -v from="$first_over" '$1 >= from && $2 == "C" { print $1; exit }')
  took=$((stop_at - first_over))
  if [ "$took" -le $((trip_s * 1000 + 1000 + 150)) ]; then
    pass "'C' ${took} ms after the first reading over ${trip_ma} mA"
  else
    fail "'C' ${took} ms after the first reading over the level"
  fi
else
  fail "HV 1 was never sent 'C' after the short"
fi
wait_for 5 grep -q "HV 1: Tripped" "$events" && pass "the trip is in the event log" \
  || fail "no trip in $events"
test -s "$data/Output/Trips.txt" && pass "the trip is kept for the next start" || fail "no Trips.txt"

# Nothing but 'R' and 'C' reaches the tripped HV 1, from any source.
after_trip=$(sent_count 1)
before2=$(sent_count 2)
printf 'G 0000 1\r\n' > "$data/Settings_1.txt"; sleep 1
printf 'S 1000 1\r\n' > "$data/Settings_1.txt"; sleep 1
printf 'G 0000 1\r\n' > "$data/Settings_1.txt"; sleep 1
button_x=$((WIDTH - 53))
click_at $button_x 270   # USB Go
sleep 1
click_at $button_x 59    # Set HV
sleep 1.5
got=$(letters_since 1 "$after_trip")
[[ $got =~ ^[RC]*$ ]] && pass "the tripped HV 1 took no Go and no Set (got '$got')" \
  || fail "the tripped HV 1 got '$got'"
[[ "$(letters_since 2 "$before2")" == *G* ]] && pass "HV 2 still takes Go" \
  || fail "HV 2 got '$(letters_since 2 "$before2")'"

exit_with_key alt+F4 Alt+F4
sleep 0.5
# The file says Stop, so that the next start has nothing to act on.
printf 'C 0000 1\r\n' > "$data/Settings_1.txt"
at_quit1=$(sent_count 1) at_quit2=$(sent_count 2)
start_on_emulated_supplies "$program" "$record"
sleep 3
[ "$(sent_count 1)" -eq "$at_quit1" ] && [ "$(sent_count 2)" -eq "$at_quit2" ] && pass "nothing sent at the next start" \
  || fail "sent at the next start: '$(letters_since 1 "$at_quit1")' '$(letters_since 2 "$at_quit2")'"
wait_for 5 grep -q "The last run ended in a trip on HV 1" "$events" && pass "the next start says HV 1 tripped" \
  || fail "the next start did not say so"
printf 'G 0000 1\r\n' > "$data/Settings_1.txt"; sleep 2
got=$(letters_since 1 "$at_quit1")
[[ $got =~ ^[RC]*$ ]] && pass "still latched after the restart (got '$got')" || fail "after the restart HV 1 got '$got'"
exit_with_key alt+F4 Alt+F4
finish
