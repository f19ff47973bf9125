#!/usr/bin/env bash
# The tests that run as root and install or lay out files (the Debian
# packages, the install step, the udev rule) leave the machine's own
# installation byte for byte as it was: a data folder and a kolvane package
# are planted where the real ones go, those tests run, and everything
# planted must be as it was, down to modes, owners and bytes. The plants are
# taken away afterwards; on a machine that has a real data folder or package
# this test plants nothing and is skipped.
# Usage: machine_untouched_test.sh REAL_DATA_DIR REAL_DEMO_DATA_DIR COMMAND...
#   COMMAND: one test command per argument, run with bash -c
set -u
real_data=$1
real_demo_data=$2
shift 2
source "$(dirname "$0")/../e2e/lib.sh"

if [ "$(id -u)" != 0 ] || ! command -v dpkg >/dev/null; then
  echo "skipped: needs root and dpkg"; exit 77
fi
for p in kolvane kolvane-demo; do
  state=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    echo "skipped: package $p is $state here; nothing is planted over it"; exit 77
  fi
done
for folder in "$real_data" "$real_demo_data"; do
  [ -e "$folder" ] && { echo "skipped: $folder exists here; nothing is planted over it"; exit 77; }
done

work=$(mktemp -d)
planted_top=
cleanup() {
  dpkg --purge kolvane >/dev/null 2>&1
  [ -n "$planted_top" ] && rm -rf "$planted_top"
  rm -rf "$work"
}
trap cleanup EXIT

# The first folder of the data folder's path that is not there yet goes
# with the plants.
planted_top=$real_data
while [ ! -e "$(dirname "$planted_top")" ]; do planted_top=$(dirname "$planted_top"); done
for folder in "$real_data" "$real_demo_data"; do
  mkdir -p "$folder/Output"
  printf 'S 1500 1\r\n' > "$folder/Settings_1.txt"
  printf 'R 0000 0\r\n' > "$folder/Settings_2.txt"
  printf '1.500\t1500\t3\r\n0.750\t1500\t3\r\n' > "$folder/Output/Output_1.txt"
  printf '0.375\t750\t1\r\n' > "$folder/Output/Output_2.txt"
  chmod 2750 "$folder"
  chmod 600 "$folder/Settings_2.txt"
done

# A stand-in kolvane package, installed as the real one would be.
tree=$work/planted
mkdir -p "$tree/DEBIAN" "$tree/usr/share/doc/kolvane"
printf 'planted by the tests; must stay as it is\n' > "$tree/usr/share/doc/kolvane/planted"
cat > "$tree/DEBIAN/control" <<'CONTROL'
Package: kolvane
Version: 0.0.1~planted
Architecture: all
Maintainer: Kolvane developers <kolvane@example.org>
Description: stand-in for an installed kolvane package
 Planted by the tests to show that they leave it alone.
CONTROL
dpkg-deb --root-owner-group -b "$tree" "$work/planted.deb" >/dev/null \
  && dpkg -i "$work/planted.deb" >/dev/null 2>&1 || { fail "could not plant the package"; finish; exit 1; }

snapshot() {
  find "$real_data" "$real_demo_data" -printf '%p %y %m %u %g %s\n' | sort
  find "$real_data" "$real_demo_data" -type f -print0 | sort -z | xargs -0 md5sum
  dpkg-query -W -f='${Package} ${Version} ${db:Status-Status}\n' kolvane kolvane-demo 2>&1
  md5sum /usr/share/doc/kolvane/planted
}
snapshot > "$work/before"

for command in "$@"; do
  bash -c "$command" >"$work/run.log" 2>&1
  status=$?
  echo "--- $command: exit status $status"
  tail -n 3 "$work/run.log"
  snapshot > "$work/after"
  if cmp -s "$work/before" "$work/after"; then
    pass "the planted data folders and package are as they were"
  else
    fail "changed: $(diff "$work/before" "$work/after")"
  fi
done
finish
