#!/usr/bin/env bash
# Every reading in a paced demo's logs, in order, none twice. The paced
# demo's supplies give each reading they make the count of those before it
# as its current (SimulatedSupply::CountReadings: 0.000, 0.001, ... 65.535
# mA, then 0.000 again), so a log holds every reading in order exactly when
# its first line reads 0.000 and each line after reads 0.001 more than the
# one before, mod 65.536. A Stop takes no readings and an unplugged supply
# gets no reports, so neither leaves a gap in the count; a reading lost, one
# logged twice or two swapped each break it. Every line must also be
# "<current>\t<voltage>\t<status>\r\n".
# Prints a line per log; exits 1 when a log breaks the count or holds fewer
# than MIN_LINES lines.
# Usage: soak_log_check.sh MIN_LINES LOG...
set -u
min_lines=$1
shift
status=0
for log in "$@"; do
  if [ ! -f "$log" ]; then
    echo "FAIL $log: no such log"
    status=1
    continue
  fi
  LC_ALL=C awk -v min_lines="$min_lines" -v path="$log" '
    {
      well_formed = sub(/\r$/, "") && split($0, field, "\t") == 3 && field[1] ~ /^[0-9]+\.[0-9][0-9][0-9]$/
      if (!well_formed) {
        if (++malformed <= 3) printf "  line %d is not a reading: %s\n", NR, $0
        next
      }
      counts = field[1]
      sub(/\./, "", counts)
      counts += 0
      expected = lines == 0 ? 0 : (previous + 1) % 65536
      if (counts != expected && ++breaks <= 3) {
        printf "  line %d reads %d counts where %d were due\n", NR, counts, expected
      }
      previous = counts
      ++lines
    }
    END {
      verdict = breaks == 0 && malformed == 0 && lines >= min_lines ? "ok" : "FAIL"
      printf "%s %s: %d readings, %d breaks in the count, %d lines not readings (at least %d readings due)\n",
             verdict, path, lines, breaks, malformed, min_lines
      exit verdict != "ok"
    }' "$log" || status=1
done
exit $status
