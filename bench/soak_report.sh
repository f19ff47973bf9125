#!/usr/bin/env bash
# What a soak (soak.sh) measured, judged: per program a table at 1, 2, 4,
# 8, 12 and 24 hours of readings (the first sample at or past each, the
# last of them being the end; a run shorter than an hour gets one row, at
# its end), the goals PASS or FAIL, and soak.png, every measure against the
# readings taken. Run again on an output folder to judge it again.
#
# The goals, per program, "end" being the table's last row and "1 h" its
# first:
#   RSS at the end at most 1.1 times RSS at 1 h;
#   threads and open fds at the end no more than at 1 h (each the median
#     of three samples, so that a log open for an append at the moment of a
#     sample is no leak; 1 h is also when the hourly events come, which may
#     hold one more for a while);
#   CPU per reading over the last interval at most 1.2 times that of the
#     first hour (from the first sample, once the windows were open);
#   the window's worst lateness at most 50 ms throughout (every sample,
#     those after the table's last row too);
# and for both: every reading in the logs, in order, none twice
# (soak_log_check.sh, its outcome given as LOGS_STATUS, its lines in
# OUT/logs.txt). With GOALS=logs only the logs are judged.
# Exits 1 when a goal judged fails.
# Usage: soak_report.sh OUT_DIR LOGS_STATUS PROGRAM...
set -u
out=$1 logs_status=$2
shift 2
goals=${GOALS:-all}
status=0
verdict() {  # verdict ok|no TEXT
  if [ "$1" = ok ]; then echo "PASS: $2"; else echo "FAIL: $2"; status=1; fi
}

# Samples: seconds, readings, RSS KiB, threads, fds, CPU ms, worst lateness ms.
for program in "$@"; do
  samples=$out/samples-$program.tsv
  echo
  echo "### $program"
  echo
  echo "| readings | RSS MiB | threads | fds | CPU ms per reading (last interval) | worst window lateness ms (last interval) |"
  echo "|---|---|---|---|---|---|"
  # One row per mark: "label readings rss_mib threads fds cpu_per_reading lateness".
  rows=$(awk -F'\t' '
    function median3(a, b, c) { return a > b ? (b > c ? b : (a > c ? c : a)) : (a > c ? a : (b > c ? c : b)) }
    { ++n; r[n] = $2; rss[n] = $3; th[n] = $4; fd[n] = $5; cpu[n] = $6; late[n] = $7 }
    END {
      split("3600 7200 14400 28800 43200 86400", mark, " ")
      split("1 h,2 h,4 h,8 h,12 h,24 h", label, ",")
      previous = 1; worst = 0; m = 1
      for (i = 1; i <= n; ++i) {
        if (late[i] != "-" && late[i] + 0 > worst) worst = late[i] + 0
        due = m <= 6 && r[i] >= mark[m]
        last = i == n && m == 1
        if (!due && !last) continue
        name = due ? label[m] : "end"
        while (m <= 6 && r[i] >= mark[m]) ++m
        a = i > 2 ? i - 2 : 1; b = i > 1 ? i - 1 : 1
        per = r[i] > r[previous] ? (cpu[i] - cpu[previous]) / (r[i] - r[previous]) : 0
        printf "%s\t%d\t%.1f\t%d\t%d\t%.4f\t%.1f\n", name, r[i], rss[i] / 1024,
               median3(th[a], th[b], th[i]), median3(fd[a], fd[b], fd[i]), per, worst
        previous = i; worst = 0
      }
    }' "$samples")
  echo "$rows" | awk -F'\t' '{ printf "| %s (%d) | %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7 }'
  echo
  if [ "$goals" != all ]; then
    echo "performance goals not judged (GOALS=$goals)"
    continue
  fi
  first=$(echo "$rows" | awk -F'\t' '$1 == "1 h"')
  if [ -z "$first" ]; then
    verdict fail "$program: fewer than an hour of readings, the goals cannot be judged"
    continue
  fi
  end=$(echo "$rows" | tail -n 1)
  field() { echo "$1" | cut -f"$2"; }
  awk -v a="$(field "$end" 3)" -v b="$(field "$first" 3)" 'BEGIN { exit !(a <= 1.1 * b) }' && v=ok || v=no
  verdict $v "$program: RSS at the end $(field "$end" 3) MiB, at most 1.1 x $(field "$first" 3) MiB at 1 h"
  [ "$(field "$end" 4)" -le "$(field "$first" 4)" ] && v=ok || v=no
  verdict $v "$program: threads at the end $(field "$end" 4), at most as at 1 h ($(field "$first" 4))"
  [ "$(field "$end" 5)" -le "$(field "$first" 5)" ] && v=ok || v=no
  verdict $v "$program: open fds at the end $(field "$end" 5), at most as at 1 h ($(field "$first" 5))"
  awk -v a="$(field "$end" 6)" -v b="$(field "$first" 6)" 'BEGIN { exit !(a <= 1.2 * b) }' && v=ok || v=no
  verdict $v "$program: CPU per reading at the end $(field "$end" 6) ms, at most 1.2 x $(field "$first" 6) ms in the first hour"
  worst=$(awk -F'\t' '$7 != "-" && $7 + 0 > w { w = $7 + 0 } END { printf "%.1f", w }' "$samples")
  awk -v w="$worst" 'BEGIN { exit !(w <= 50) }' && v=ok || v=no
  verdict $v "$program: worst window lateness $worst ms, at most 50 ms throughout"
done

echo
sed 's/^/    /' "$out/logs.txt"
[ "$logs_status" -eq 0 ] && v=ok || v=no
verdict $v "every reading in the logs, in order, none twice"

# The plot: every measure against the readings taken; CPU per reading over
# the last ten samples (utime+stime counts whole clock ticks).
plot_data() {
  awk -F'\t' -v OFS='\t' '
    { ++n; r[n] = $2; cpu[n] = $6
      k = n > 10 ? n - 10 : 1
      per = r[n] > r[k] ? (cpu[n] - cpu[k]) / (r[n] - r[k]) : "-"
      print $2, $3 / 1024, $4, $5, per, $7 }' "$1"
}
if command -v gnuplot > /dev/null; then
  plots=()
  for program in "$@"; do
    plot_data "$out/samples-$program.tsv" > "$out/plot-$program.tsv"
    plots+=("$program")
  done
  {
    echo "set terminal pngcairo size 1000,1400 font ',10'"
    echo "set output '$out/soak.png'"
    echo "set datafile separator '\t'"
    echo "set datafile missing '-'"
    echo "set multiplot layout 5,1 title 'Soak: both demos paced, against readings taken per channel'"
    echo "set xlabel 'readings'"
    echo "set key top left"
    echo "set grid"
    echo "set yrange [0:*]"
    echo "set offsets 0, 0, graph 0.1, 0"
    column=2
    for title in "RSS (MiB)" "threads" "open fds" "CPU ms per reading (last 10 samples)" "worst window lateness (ms)"; do
      echo "set title '$title'"
      line="plot "
      for program in "${plots[@]}"; do
        line+="'$out/plot-$program.tsv' using 1:$column with lines title '$program', "
      done
      echo "${line%, }"
      column=$((column + 1))
    done
    echo "unset multiplot"
  } > "$out/soak.gp"
  gnuplot "$out/soak.gp" && echo && echo "plot: $out/soak.png"
else
  echo "no gnuplot: no plot (scripts/install-deps.sh installs it)"
fi
exit $status
