#!/usr/bin/env bash
# The control panel's demo beside a bare wx frame of our own, on one Xvfb, in
# one run: idle CPU while stopped and while reading (utime+stime from /proc
# over IDLE_SECONDS each, after a settle), RSS after 10 s and after
# LATE_SECONDS, and the time from exec to the window being mapped (median of
# ROUNDS rounds, from MapNotify). Prints each figure and its ratio to the bare
# frame.
# CPU is also given from /proc/PID/schedstat (time on a CPU, in ns): utime
# and stime count whole clock ticks (10 ms), too coarse for programs this idle.
# Usage: bench/side_by_side.sh PANEL_DEMO [BUILD_DIR]
#   PANEL_DEMO  the demo program to measure (build/bin/USBKolvaneSupply-demo)
#   BUILD_DIR   where bare_frame and map_timer are (build)
# Environment: IDLE_SECONDS (60), LATE_SECONDS (300), ROUNDS (10), DEMO_DATA
#   (the demo's data folder; read from BUILD_DIR/CMakeCache.txt).
set -euo pipefail
panel=$1
build=${2:-build}
idle=${IDLE_SECONDS:-60}
late=${LATE_SECONDS:-300}
rounds=${ROUNDS:-10}
data=${DEMO_DATA:-$(sed -n 's/^KOLVANE_DEMO_DATA_DIR:[A-Z]*=//p' "$build/CMakeCache.txt")}
bare=$build/bin/bare_frame
map_timer=$build/bin/map_timer
ticks_per_second=$(getconf CLK_TCK)

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
pids=()
cleanup() { kill "${pids[@]}" "$xvfb" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
export NO_AT_BRIDGE=1

mkdir -p "$data/Output"
command_files() { printf '%s 0000 0\r\n' "$1" > "$data/Settings_1.txt"; printf 'C 0000 0\r\n' > "$data/Settings_2.txt"; }
command_files C

cpu_ms() { awk -v t="$ticks_per_second" '{ print ($14 + $15) * 1000 / t }' "/proc/$1/stat"; }
# Every thread's time on a CPU, in ms.
run_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
row() { printf '%-32s %12s %12s %8s\n' "$1" "$2" "$3" "$(ratio "$3" "$2")"; }

start=$(date +%s)
"$bare" & pids+=($!); bare_pid=$!
"$panel" & pids+=($!); panel_pid=$!
sleep 10
rss_bare_10=$(rss_kb $bare_pid); rss_panel_10=$(rss_kb $panel_pid)

# Stopped: the settings timer ticks, nothing is read.
b0=$(cpu_ms $bare_pid); p0=$(cpu_ms $panel_pid); sb0=$(run_ms $bare_pid); sp0=$(run_ms $panel_pid)
sleep "$idle"
b1=$(cpu_ms $bare_pid); p1=$(cpu_ms $panel_pid); sb1=$(run_ms $bare_pid); sp1=$(run_ms $panel_pid)

# Reading: Go through the settings file, one reading a second on each channel.
command_files G
sleep 5
b2=$(cpu_ms $bare_pid); p2=$(cpu_ms $panel_pid); sb2=$(run_ms $bare_pid); sp2=$(run_ms $panel_pid)
sleep "$idle"
b3=$(cpu_ms $bare_pid); p3=$(cpu_ms $panel_pid); sb3=$(run_ms $bare_pid); sp3=$(run_ms $panel_pid)

now=$(date +%s)
[ $((start + late)) -gt "$now" ] && sleep $((start + late - now))
rss_bare_late=$(rss_kb $bare_pid); rss_panel_late=$(rss_kb $panel_pid)
command_files C
sleep 1
kill "$bare_pid" "$panel_pid"; wait "$bare_pid" "$panel_pid" 2>/dev/null || true
pids=()

for _ in $(seq "$rounds"); do
  "$map_timer" "$bare" >> "$work/map_bare"
  "$map_timer" "$panel" >> "$work/map_panel"
done

printf '%-32s %12s %12s %8s\n' "figure" "bare frame" "panel demo" "ratio"
row "CPU ms over ${idle} s, stopped" "$(awk -v a=$b0 -v b=$b1 'BEGIN{print b-a}')" "$(awk -v a=$p0 -v b=$p1 'BEGIN{print b-a}')"
row "CPU ms over ${idle} s, reading" "$(awk -v a=$b2 -v b=$b3 'BEGIN{print b-a}')" "$(awk -v a=$p2 -v b=$p3 'BEGIN{print b-a}')"
diff() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
row "schedstat ms, stopped" "$(diff $sb0 $sb1)" "$(diff $sp0 $sp1)"
row "schedstat ms, reading" "$(diff $sb2 $sb3)" "$(diff $sp2 $sp3)"
row "RSS kB after 10 s" "$rss_bare_10" "$rss_panel_10"
row "RSS kB after ${late} s" "$rss_bare_late" "$rss_panel_late"
row "start-up ms to mapped (median)" "$(median < "$work/map_bare")" "$(median < "$work/map_panel")"
