#!/usr/bin/env bash
# The control panel's demo, and a second one with its chart window open
# (drawn at every reading), beside two yardsticks of our own, on one Xvfb, in
# one run: a bare wx frame, and the same frame doing the file work the
# programs are asked for with plain POSIX calls (bare_frame --file-work: both
# settings files read every 500 ms, a line appended to each log every
# second). Idle CPU while stopped and while reading (utime+stime from /proc
# over IDLE_SECONDS each, after a settle), wake-ups (voluntary context switches, every
# thread) and system calls (strace -c -f over STRACE_SECONDS) per second
# while reading, RSS after 10 s and after LATE_SECONDS, and the time from
# exec to the window being mapped (median of ROUNDS rounds, from
# MapNotify). Prints each figure and its ratios to both yardsticks.
# CPU is also given from /proc/PID/schedstat (time on a CPU, in ns): utime
# and stime count whole clock ticks (10 ms), too coarse for programs this idle.
# Usage: bench/side_by_side.sh PANEL_DEMO [BUILD_DIR]
#   PANEL_DEMO  the demo program to measure (build/bin/USBKolvaneSupply-demo)
#   BUILD_DIR   where bare_frame and map_timer are (build)
# Environment: IDLE_SECONDS (60), LATE_SECONDS (300), ROUNDS (10),
#   STRACE_SECONDS (30), DEMO_DATA
#   (the demo's data folder; read from BUILD_DIR/CMakeCache.txt).
set -euo pipefail
panel=$1
build=${2:-build}
idle=${IDLE_SECONDS:-60}
late=${LATE_SECONDS:-300}
rounds=${ROUNDS:-10}
strace_seconds=${STRACE_SECONDS:-30}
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
# The file-work yardstick's own folder, its files as the demo's.
files=$work/files
mkdir -p "$files/Output"
printf 'C 0000 0\r\n' > "$files/Settings_1.txt"
printf 'C 0000 0\r\n' > "$files/Settings_2.txt"

cpu_ms() { awk -v t="$ticks_per_second" '{ print ($14 + $15) * 1000 / t }' "/proc/$1/stat"; }
# Every thread's time on a CPU, in ms.
run_ms() { cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%.1f", s / 1e6 }'; }
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
row() { printf '%-32s %12s %12s %8s\n' "$1" "$2" "$3" "$(ratio "$3" "$2")"; }

start=$(date +%s)
"$bare" & pids+=($!); bare_pid=$!
"$bare" --file-work "$files" & pids+=($!); files_pid=$!
"$panel" & pids+=($!); panel_pid=$!
"$panel" & pids+=($!); chart_pid=$!
all=("$bare_pid" "$files_pid" "$panel_pid" "$chart_pid")
# View > Chart in the second demo. With no window manager the keyboard
# follows the pointer: the second demo's window is moved clear of the
# others' and the pointer put on it; the chart must then be its own.
chart_window=$(timeout 20 xdotool search --all --sync --onlyvisible --pid "$chart_pid" --name '^TORAN5200' | head -n 1)
sleep 1
xdotool windowmove --sync "$chart_window" 500 300
xdotool mousemove --sync --window "$chart_window" 20 20
xdotool windowfocus --sync "$chart_window" key ctrl+t
if ! timeout 10 xdotool search --all --sync --onlyvisible --pid "$chart_pid" --name '^Chart' >/dev/null; then
  echo "the second demo did not open its chart window" >&2
  exit 1
fi
if xdotool search --all --onlyvisible --pid "$panel_pid" --name '^Chart' >/dev/null; then
  echo "the first demo opened a chart window" >&2
  exit 1
fi
sleep 10
declare -A rss10 rsslate
for p in "${all[@]}"; do rss10[$p]=$(rss_kb "$p"); done

# Every thread's voluntary context switches: the wake-ups (the others are
# the scheduler's, and count what else the machine runs).
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s }'; }
declare -A c0 c1 c2 c3 s0 s1 s2 s3 w2 w3
snap() { local -n cpu=$1 sched=$2; for p in "${all[@]}"; do cpu[$p]=$(cpu_ms "$p"); sched[$p]=$(run_ms "$p"); done; }

# Stopped: the settings timer ticks, nothing is read.
snap c0 s0; sleep "$idle"; snap c1 s1

# Reading: Go through the settings file, one reading a second on each channel.
command_files G
sleep 5
snap c2 s2; for p in "${all[@]}"; do w2[$p]=$(switches "$p"); done
sleep "$idle"
snap c3 s3; for p in "${all[@]}"; do w3[$p]=$(switches "$p"); done

# System calls while reading, every thread, one program at a time.
declare -A calls
for p in "${all[@]}"; do
  timeout -s INT "$strace_seconds" strace -c -f -q -p "$p" -o "$work/strace.$p" || true
  calls[$p]=$(awk -v s="$strace_seconds" '$NF == "total" { printf "%.1f", $(NF-2) / s }' "$work/strace.$p")
done

now=$(date +%s)
[ $((start + late)) -gt "$now" ] && sleep $((start + late - now))
for p in "${all[@]}"; do rsslate[$p]=$(rss_kb "$p"); done
command_files C
sleep 1
kill "${all[@]}"; wait "${all[@]}" 2>/dev/null || true
pids=()

for _ in $(seq "$rounds"); do
  "$map_timer" "$bare" >> "$work/map_bare"
  "$map_timer" "$bare" --file-work "$files" >> "$work/map_files"
  "$map_timer" "$panel" >> "$work/map_panel"
done

less() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }
per_second() { awk -v a="$1" -v b="$2" -v s="$idle" 'BEGIN { printf "%.1f", (b - a) / s }'; }
row() {
  printf '%-34s %11s %11s %11s %11s %9s %9s %9s\n' "$1" "$2" "$3" "$4" "$5" \
    "$(ratio "$4" "$2")" "$(ratio "$4" "$3")" "$(ratio "$5" "$2")"
}
figures() {  # name, then a command that prints the figure for a pid
  local name=$1; shift
  row "$name" "$("$@" "$bare_pid")" "$("$@" "$files_pid")" "$("$@" "$panel_pid")" "$("$@" "$chart_pid")"
}
cpu_stopped() { less "${c0[$1]}" "${c1[$1]}"; }
cpu_reading() { less "${c2[$1]}" "${c3[$1]}"; }
sched_stopped() { less "${s0[$1]}" "${s1[$1]}"; }
sched_reading() { less "${s2[$1]}" "${s3[$1]}"; }
wakeups() { per_second "${w2[$1]}" "${w3[$1]}"; }
syscalls() { echo "${calls[$1]}"; }
rss_10() { echo "${rss10[$1]}"; }
rss_late() { echo "${rsslate[$1]}"; }
map_of() {
  case $1 in $bare_pid) median < "$work/map_bare" ;; $files_pid) median < "$work/map_files" ;; $chart_pid) echo - ;;
    *) median < "$work/map_panel" ;; esac
}

printf '%-34s %11s %11s %11s %11s %9s %9s %9s\n' "figure" "bare" "bare+files" "panel demo" "with chart" \
  "/bare" "/files" "chart/bare"
figures "CPU ms over ${idle} s, stopped" cpu_stopped
figures "CPU ms over ${idle} s, reading" cpu_reading
figures "schedstat ms, stopped" sched_stopped
figures "schedstat ms, reading" sched_reading
figures "wake-ups a second, reading" wakeups
figures "system calls a second, reading" syscalls
figures "RSS kB after 10 s" rss_10
figures "RSS kB after ${late} s" rss_late
figures "start-up ms to mapped (median)" map_of
