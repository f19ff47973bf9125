#!/usr/bin/env bash
# Instructions per read tick and per poll tick, from callgrind (the same
# count on every run of the same binary, whatever else the machine does).
# Usage: bench/instructions.sh BUILD_DIR
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for tick in read poll; do
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/$tick.%p" \
    "$build/bin/tick_instructions" "$tick" >/dev/null 2>"$work/$tick.log"
  # The dump made after the ticks; its total over the 1000 ticks.
  total=$(grep -h '^totals:' "$work"/$tick.* | awk '{ if ($2 > max) max = $2 } END { print max }')
  printf '%-5s tick: %d instructions\n' "$tick" $((total / 1000))
done
