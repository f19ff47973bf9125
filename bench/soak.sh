#!/usr/bin/env bash
# A day of running in a quarter of an hour: the control panel's demo and the
# monitor's demo side by side on one Xvfb, paced (KOLVANE_DEMO_PACE: both
# timers PACE times faster) through READINGS readings per channel, each with
# its chart window open at span All, while the files and the supplies do
# what a day brings. In paced time (a paced minute is 60 readings):
#   - every minute the settings letters change, as a spreadsheet writes the
#     files (a new file put in place): G with a voltage, S with another;
#     every fifth write truncates the file and writes it in place instead;
#   - once an hour (at a quarter past) a C, and a minute later G again;
#   - once an hour (at half past) channel 1's log is held for a minute: a
#     directory takes its place (swap_paths), so that appends fail and the
#     lines wait in memory; the log is then put back, and the lines waiting
#     must all go in, in order (a directory is an error on Linux, not a
#     hold: each program shows an error box, which the soak answers);
#   - once an hour (at ten to) HV 2 is unplugged and plugged in again from
#     the Demo menu.
# Every SAMPLE_S seconds, per program, from /proc: RSS, threads, open file
# descriptors and CPU time (utime+stime), against the readings taken so far
# (channel 1's log lines); and the window's lateness, from outside:
# window_lateness pings each main window (_NET_WM_PING) every 100 ms and
# times GTK's answer. At the end both programs quit (Alt+X), and
# soak_report.sh checks the logs line by line, prints the table and the
# goals, and plots every measure (gnuplot).
#
# Usage: bash bench/soak.sh BUILD_DIR [OUT_DIR, /tmp/soak-out]
#   (the targets it needs: cmake --build BUILD_DIR --target soak)
# Environment: READINGS (86400 per channel), PACE (96: about 15 minutes for
#   a day), SAMPLE_S (3), HOUR (60: paced minutes between the hourly events;
#   a short run gives fewer, at least 4), GOALS (all; "logs": judge only
#   the logs, as a run too short for the performance goals does).
set -u
build=$(cd "$1" && pwd)
out=${2:-/tmp/soak-out}
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${SOAK_INSIDE:-}" ]; then
  mkdir -p "$out"
  exec xvfb-run -a -s "-screen 0 1024x768x24" env SOAK_INSIDE=1 NO_AT_BRIDGE=1 bash "$0" "$build" "$(cd "$out" && pwd)"
fi

readings=${READINGS:-86400}
pace=${PACE:-96}
sample_s=${SAMPLE_S:-3}
hour=${HOUR:-60}
[ "$hour" -ge 4 ] || { echo "HOUR must be at least 4 (paced minutes)" >&2; exit 2; }
paced_minute_s=$(awk -v p="$pace" 'BEGIN { printf "%.3f", 60 / p }')
soak_dir=$(sed -n 's/^KOLVANE_SOAK_DIR:INTERNAL=//p' "$build/CMakeCache.txt")
# Emptied at every start: only ever a folder of the soak's own under /tmp.
case $soak_dir in
  /tmp/kolvane-soak-?*) ;;
  *) echo "no soak data folder (KOLVANE_SOAK_DIR) in $build: is bench/ configured?" >&2; exit 2 ;;
esac
programs=(panel monitor)
declare -A binary=([panel]=USBKolvaneSupply-demo-soak [monitor]=KolvaneExcel-demo-soak)
declare -A pid wid
rm -f "$out"/samples-*.tsv "$out"/lateness.tsv "$out"/chart-*.png

log1() { echo "$soak_dir/$1/Output/Output_1.txt"; }
log2() { echo "$soak_dir/$1/Output/Output_2.txt"; }
held() { echo "$soak_dir/$1/Output/Output_1.held"; }
lines() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
# Readings channel 1 logged so far, counted where its log is while held.
readings_of() {
  if [ -d "$(log1 "$1")" ]; then lines "$(held "$1")"; else lines "$(log1 "$1")"; fi
}

stop_all() {
  [ -n "${prober:-}" ] && kill "$prober" 2>/dev/null
  for p in "${programs[@]}"; do [ -n "${pid[$p]:-}" ] && kill "${pid[$p]}" 2>/dev/null; done
}
trap stop_all EXIT

# Lays out the data folder, starts the program paced and finds its window.
start() {
  local data=$soak_dir/$1
  rm -rf "$data"
  mkdir -p "$data/Output"
  printf 'C 0000 1\r\n' > "$data/Settings_1.txt"
  printf 'C 0000 1\r\n' > "$data/Settings_2.txt"
  KOLVANE_DEMO_PACE=$pace "$build/bin/${binary[$1]}" > "$out/stderr-$1.txt" 2>&1 &
  pid[$1]=$!
  wid[$1]=$(timeout 20 xdotool search --sync --all --onlyvisible --pid "${pid[$1]}" --name '^TORAN5200' | head -n 1)
  [ -n "${wid[$1]}" ] || { echo "$1: no window" >&2; exit 1; }
}

# View > Chart (Ctrl+T), then span All: End on the span choice, which has
# the chart window's focus when it opens.
open_chart() {
  xdotool windowfocus --sync "${wid[$1]}"
  xdotool key ctrl+t
  local chart
  chart=$(timeout 10 xdotool search --sync --all --onlyvisible --pid "${pid[$1]}" --name '^Chart' | head -n 1)
  [ -n "$chart" ] || { echo "$1: no chart window" >&2; exit 1; }
  xdotool windowfocus --sync "$chart"
  xdotool key End
  chart_window[$1]=$chart
}
declare -A chart_window

# Writes a settings file as a spreadsheet saves it: a new file put in place;
# in place (truncated, then written) when asked.
write_settings() {
  local file=$1 text=$2 how=$3
  if [ "$how" = in-place ]; then
    : > "$file"
    printf '%s\r\n' "$text" >> "$file"
  else
    printf '%s\r\n' "$text" > "$file.new"
    mv -f "$file.new" "$file"
  fi
}
settings_for_all() {
  local text1=$1 text2=$2 how=$3
  for p in "${programs[@]}"; do
    write_settings "$soak_dir/$p/Settings_1.txt" "$text1" "$how"
    write_settings "$soak_dir/$p/Settings_2.txt" "$text2" "$how"
  done
}

# Demo > "HV 2 plugged in", from the keyboard.
toggle_hv_2() {
  xdotool windowfocus --sync "${wid[$1]}"
  xdotool key alt+d
  sleep 0.3
  xdotool key Down Return
}
unplug_and_replug() {
  for p in "${programs[@]}"; do toggle_hv_2 "$p"; done
  sleep 1
  for p in "${programs[@]}"; do toggle_hv_2 "$p"; done
  unplugs=$((unplugs + 1))
}

hold_logs() {
  for p in "${programs[@]}"; do
    mkdir "$(held "$p")" && "$build/bin/swap_paths" "$(log1 "$p")" "$(held "$p")"
  done
}
release_logs() {
  for p in "${programs[@]}"; do
    "$build/bin/swap_paths" "$(log1 "$p")" "$(held "$p")" && rmdir "$(held "$p")"
  done
  holds=$((holds + 1))
  dismiss_error_boxes
}

# A log that is a directory fails with EISDIR, which is no failure that
# passes (a full disk is one): the program reports it through wx's log, an
# error box. The user's OK, on every one the hold brought up.
dismiss_error_boxes() {
  sleep 0.2
  local p box
  for p in "${programs[@]}"; do
    for _ in 1 2 3 4 5; do
      box=$(xdotool search --all --onlyvisible --pid "${pid[$p]}" --name ' Error$' 2>/dev/null | head -n 1)
      [ -n "$box" ] || break
      xdotool windowfocus --sync "$box"
      xdotool key Return
      error_boxes=$((error_boxes + 1))
      sleep 0.2
    done
  done
}

# One line per program: seconds, readings, RSS KiB, threads, fds, CPU ms,
# worst lateness ms since the last sample (from the prober's lines since).
tick_ms=$((1000 / $(getconf CLK_TCK)))
lateness_seen=0
sample() {
  local now worst
  now=$(date +%s.%N)
  worst=$(tail -n +$((lateness_seen + 1)) "$out/lateness.tsv" |
          awk '{ for (i = 2; i <= NF; ++i) if ($i > w[i]) w[i] = $i }
               END { for (i = 2; i <= 3; ++i) printf "%s ", (i in w) ? w[i] : "-" }')
  lateness_seen=$(wc -l < "$out/lateness.tsv")
  local column=1
  for p in "${programs[@]}"; do
    local proc=/proc/${pid[$p]}
    [ -d "$proc" ] || { echo "$p is gone" >&2; exit 1; }
    local rss threads fds cpu
    rss=$(awk '/^VmRSS:/ { print $2 }' "$proc/status")
    threads=$(ls "$proc/task" | wc -l)
    fds=$(ls "$proc/fd" | wc -l)
    cpu=$(awk -v t="$tick_ms" '{ sub(/^.*\) /, ""); print ($12 + $13) * t }' "$proc/stat")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$now" "$(readings_of "$p")" "$rss" "$threads" "$fds" "$cpu" \
      "$(echo "$worst" | cut -d' ' -f$column)" >> "$out/samples-$p.tsv"
    column=$((column + 1))
  done
}

# What each paced minute brings (see the top).
run_minute() {
  local of_hour=$((minute % hour)) how=replace
  writes=$((writes + 1))
  if [ $((writes % 5)) -eq 0 ]; then how=in-place; in_place=$((in_place + 1)); fi
  if [ "$of_hour" -eq $((hour / 4)) ]; then
    settings_for_all "C 0000 1" "C 0000 1" "$how"
    stops=$((stops + 1))
    sleep "$paced_minute_s"
    settings_for_all "G 1000 1" "G 0500 1" replace
  elif [ $((minute % 2)) -eq 0 ]; then
    settings_for_all "G $(printf %04d $((1000 + minute % 7 * 100))) 1" "G 0500 1" "$how"
  else
    settings_for_all "S $(printf %04d $((1500 + minute % 5 * 100))) 1" "S 0750 1" "$how"
  fi
  if [ "$of_hour" -eq $((hour / 2)) ]; then
    hold_logs
    sleep "$paced_minute_s"
    release_logs
  fi
  if [ "$of_hour" -eq $((hour * 5 / 6)) ]; then unplug_and_replug; fi
}

for p in "${programs[@]}"; do start "$p"; done
"$build/bin/window_lateness" 1000 "${wid[panel]}" "${wid[monitor]}" > "$out/lateness.tsv" &
prober=$!
for p in "${programs[@]}"; do open_chart "$p"; done
# The lateness counts from a second after the charts are open: making a
# window is the start's, not the run's.
sleep 1.2
lateness_seen=$(wc -l < "$out/lateness.tsv")

unplugs=0 holds=0 stops=0 in_place=0 writes=0 error_boxes=0
minute=-1
next_sample=0
started=$(date +%s)
settings_for_all "G 1000 1" "G 0500 1" replace
while :; do
  # Done once every log has its readings: channel 2's, unplugged once an
  # hour, has fewer than channel 1's.
  done_readings=$readings
  for p in "${programs[@]}"; do
    for r in "$(readings_of "$p")" "$(lines "$(log2 "$p")")"; do
      [ "$r" -lt "$done_readings" ] && done_readings=$r
    done
  done
  [ "$done_readings" -ge "$readings" ] && break
  now=$EPOCHSECONDS
  if [ "$now" -ge "$next_sample" ]; then
    sample
    next_sample=$((now + sample_s))
  fi
  # Every paced minute in turn, late ones too (after an unplug, which takes
  # real seconds).
  at=$(( $(readings_of panel) / 60 ))
  [ "$at" -gt "$minute" ] || sleep 0.25  # a paced minute is 0.625 s at 96
  while [ "$minute" -lt "$at" ]; do
    minute=$((minute + 1))
    run_minute
  done
done
sample
elapsed=$(( $(date +%s) - started ))
for p in "${programs[@]}"; do
  [ -n "${chart_window[$p]:-}" ] || continue
  # On top first: Xvfb keeps nothing of what another window covers.
  xdotool windowraise "${chart_window[$p]}"
  sleep 0.5
  import -window "${chart_window[$p]}" "$out/chart-$p.png" 2>/dev/null
done

dismiss_error_boxes
# Alt+X on each; the logs are whole once the programs are gone.
quit_status=0
for p in "${programs[@]}"; do
  xdotool windowfocus --sync "${wid[$p]}"
  xdotool key alt+x
  for _ in $(seq 1 100); do kill -0 "${pid[$p]}" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "${pid[$p]}" 2>/dev/null; then
    echo "$p did not quit on Alt+X" >&2
    quit_status=1
  else
    wait "${pid[$p]}" || { echo "$p exited with status $?" >&2; quit_status=1; }
  fi
  pid[$p]=
done
kill "$prober" 2>/dev/null
prober=

lost_and_found=$(cat "$soak_dir"/*/Output/Events.txt 2>/dev/null | grep -c "supply lost")
{
  echo "readings per channel: $readings at pace $pace, $elapsed s"
  echo "settings writes: $writes ($in_place in place), stops: $stops, logs held: $holds, unplugs: $unplugs" \
       "(supply-lost events logged: $lost_and_found), error boxes dismissed: $error_boxes"
} > "$out/run.txt"
cat "$out/run.txt"
logs=()
for p in "${programs[@]}"; do logs+=("$(log1 "$p")" "$(log2 "$p")"); done
bash "$here/soak_log_check.sh" "$readings" "${logs[@]}" > "$out/logs.txt"
logs_status=$?
bash "$here/soak_report.sh" "$out" "$logs_status" "${programs[@]}"
report_status=$?
# What the logs were put through happened: a hold, a Stop, a write in
# place, an unplug, and each unplug seen by both programs.
events_status=0
if [ "$holds" -ge 1 ] && [ "$stops" -ge 1 ] && [ "$in_place" -ge 1 ] && [ "$unplugs" -ge 1 ] &&
   [ "$lost_and_found" -eq $((unplugs * ${#programs[@]})) ]; then
  echo "PASS: the run's events took place (see $out/run.txt)"
else
  echo "FAIL: the run's events did not all take place (see $out/run.txt)"
  events_status=1
fi
[ "$quit_status" -eq 0 ] && [ "$report_status" -eq 0 ] && [ "$events_status" -eq 0 ]
