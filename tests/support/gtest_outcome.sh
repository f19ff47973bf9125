#!/usr/bin/env bash
# Runs a GoogleTest program that CTest counts as one test (a window test
# under xvfb-run, a program under wine or umockdev-wrapper) and reports what
# it found: its own exit status when something failed; 77, which CTest is
# told means "skipped", when everything that ran passed but some cases were
# skipped (they are named at the end). A program that ran no test at all is
# a failure, not a pass.
# Usage: gtest_outcome.sh COMMAND...
set -u
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# Into a file, not a pipe: a helper the program leaves behind (wine's
# services, an X server) must not keep this script waiting.
"$@" >"$out" 2>&1
status=$?
cat "$out"
[ "$status" -eq 0 ] || exit "$status"
if ! grep -aq '^\[  PASSED  \] [1-9]' "$out"; then
  skipped_only=$(grep -ac '^\[  SKIPPED \] [1-9]' "$out")
  if [ "$skipped_only" -eq 0 ]; then
    echo "gtest_outcome: no test case ran" >&2
    exit 1
  fi
fi
skipped=$(grep -a '^\[  SKIPPED \] [A-Za-z_]' "$out" | tr -d '\r' | sed 's/ (.*//' | sort -u)
if [ -n "$skipped" ]; then
  echo "gtest_outcome: skipped:" >&2
  printf '  %s\n' "${skipped//\[  SKIPPED \] /}" >&2
  exit 77
fi
exit 0
