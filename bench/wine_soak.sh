#!/usr/bin/env bash
# The Windows control panel under wine, run again and again on a busy
# machine: two CPU-bound processes beside it for the whole run. Each round
# runs the two end-to-end cases of build-windows' CTest that read both
# supplies and end with a Stop: panel_under_wine (settings letters G, S and
# C, then Alt+X: one 'C' to each supply) and
# stop_with_a_silent_supply_under_wine (one supply silent, a Set to the
# other, then Alt+F4: 'C' to both after the Set). A round fails when either
# case fails; a crash is any "Unhandled" report of wine's in its output.
# Prints one line per round and a table at the end; exits non-zero when any
# round failed.
# Usage: bench/wine_soak.sh [BUILD_WINDOWS_DIR]   (after scripts/build-windows.sh)
# Environment: ROUNDS (50), HOGS (2: CPU-bound processes beside it)
set -uo pipefail
build=${1:-build-windows}
rounds=${ROUNDS:-50}
hogs=${HOGS:-2}
cases='^(panel_under_wine|stop_with_a_silent_supply_under_wine)$'
out=$(mktemp -d)
hog_pids=()
stop_hogs() { [ ${#hog_pids[@]} -eq 0 ] || kill "${hog_pids[@]}" 2>/dev/null; }
trap 'stop_hogs; rm -rf "$out"' EXIT
for ((h = 0; h < hogs; ++h)); do
  bash -c 'while :; do :; done' & hog_pids+=($!)
done

passed=0 failed=0 crashed=0 given_up=0
start=$(date +%s)
for ((round = 1; round <= rounds; ++round)); do
  log=$out/round-$round.txt
  (cd "$build" && ctest -R "$cases" --output-on-failure -V) > "$log" 2>&1
  status=$?
  crash=$(grep -c "Unhandled" "$log")
  lost=$(grep -c "was given up\|supply lost" "$log")
  verdict=passed
  if [ "$status" -ne 0 ]; then
    verdict=FAILED; failed=$((failed + 1))
    grep -E "FAIL:" "$log" | sed 's/^/    /'
  else
    passed=$((passed + 1))
  fi
  [ "$crash" -eq 0 ] || crashed=$((crashed + 1))
  [ "$lost" -eq 0 ] || given_up=$((given_up + 1))
  echo "round $round: $verdict (wine crash reports: $crash)"
done
elapsed=$(( $(date +%s) - start ))

echo
echo "| rounds | passed | failed | with a crash | with a supply given up | CPU-bound processes beside | minutes |"
echo "|---|---|---|---|---|---|---|"
echo "| $rounds | $passed | $failed | $crashed | $given_up | $hogs | $((elapsed / 60)) |"
[ "$failed" -eq 0 ] && [ "$crashed" -eq 0 ]
