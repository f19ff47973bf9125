#!/usr/bin/env bash
# How soon a trip switches its output off: the real control panel on hidraw
# against emulated supplies that record every report with its time. Each
# round starts the program with HV 1's trip at 5 mA for TRIP_SECONDS, sets
# 1500 V (1.5 mA), shorts HV 1's load (150 mA from then on) and measures
# from the first reply that reads over 5 mA to the 'C' HV 1 receives. The
# goal: within the trip time plus one read period (1 s).
# Usage: bash bench/trip_latency.sh BUILD_DIR [ROUNDS, 10] [TRIP_SECONDS, 1]
set -u
build=$(cd "$1" && pwd) rounds=${2:-10} trip_s=${3:-1}
here=$(cd "$(dirname "$0")" && pwd)
record=$build/bench/trip-latency-record
if [ -z "${TRIP_LATENCY_INSIDE:-}" ]; then
  mkdir -p "$record"
  exec xvfb-run -a -s "-screen 0 1024x768x24" umockdev-wrapper "$build/bin/emulated_supplies" \
    --record "$record" supply:1:1000 supply:2:2000 -- \
    env TRIP_LATENCY_INSIDE=1 bash "$0" "$@"
fi
source "$here/../tests/e2e/lib.sh"
program=$build/bin/USBKolvaneSupply-hidraw-e2e
data=$build/e2e/comes-and-goes-data
log1=$data/Output/Output_1.txt
printf '%6s %14s %14s\n' round "first over ms" "to 'C' ms"
for round in $(seq 1 "$rounds"); do
  fresh_data_folder "$data"
  rm -f "$data/Output/Trips.txt"
  printf 'HV1.trip_mA = 5\r\nHV1.trip_time_s = %s\r\n' "$trip_s" > "$data/Protection.txt"
  : > "$record/mend-1"
  sleep 0.2
  start_program "$program"
  printf 'G 0000 1\r\n' > "$data/Settings_1.txt"
  wait_for 10 more_lines_than "$log1" 0 || { echo "round $round: no readings"; exit 1; }
  printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
  wait_for 10 last_line_is "$log1" "$(printf '1.500\t1500\t3')" || { echo "round $round: no 1500 V"; exit 1; }
  sleep 1.5                  # the Set's own reading is in (the supply kept 1500 V from the round before)
  from=$(wc -l < "$record/reports1")
  sleep 0.$((RANDOM % 10))   # the short falls anywhere in the read period
  : > "$record/short-1"
  wait_for 10 bash -c "tail -n +$((from + 1)) '$record/reports1' | grep -q ' C '" || { echo "round $round: no C"; exit 1; }
  tail -n +$((from + 1)) "$record/reports1" | awk -v round="$round" '
    over == "" && $5 > 5000 { over = $1 }
    over != "" && $2 == "C" { printf "%6d %14d %14d\n", round, over, $1 - over; exit }'
  exit_with_key alt+F4 Alt+F4 > /dev/null
done
