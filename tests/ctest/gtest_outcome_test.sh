#!/usr/bin/env bash
# What gtest_outcome.sh tells CTest for each outcome of a GoogleTest program.
# Usage: gtest_outcome_test.sh SKIP_PROBE
set -u
source "$(dirname "$0")/../e2e/lib.sh"
outcome=$(dirname "$0")/../support/gtest_outcome.sh
probe=$1

# filter | expected exit status
while IFS='|' read -r filter expected; do
  bash "$outcome" "$probe" --gtest_filter="$filter" >/dev/null 2>&1
  status=$?
  [ "$status" -eq "$expected" ] && pass "$filter: $status" || fail "$filter: $status, not $expected"
done <<'CASES'
SkipProbe.Passes|0
SkipProbe.Skips|77
SkipProbe.Passes:SkipProbe.Skips|77
SkipProbe.FailsThenSkips|1
SkipProbe.Skips:SkipProbe.FailsThenSkips|1
NoSuchCase|1
CASES
finish
