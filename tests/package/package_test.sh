#!/usr/bin/env bash
# The Debian packages as a lab admin meets them, installed with apt on this
# machine (as root; CI runs as root), without touching what the machine
# already has: the packages are built from a tree of their own whose data
# folders lie in a scratch folder, and the test refuses to run (a skip, with
# the reason) where a kolvane package, its group or a real data folder is
# there already. One scenario: lintian, install, files, group and data
# folders, the installed demo logs a reading, an upgrade while programs run
# (they go on; the next start runs the new version), remove (the data
# stays), install again (nothing overwritten), purge (the group stays while
# the data folders belong to it, and goes once they do not). Everything it
# installed, made or created is gone afterwards.
# Usage: package_test.sh SOURCE_DIR BUILD_DIR REAL_DATA_DIR REAL_DEMO_DATA_DIR
set -u
source_dir=$1
build=$2
real_data=$3
real_demo_data=$4
source "$(dirname "$0")/../e2e/lib.sh"
group=kolvane

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "skipped: needs root and apt"; exit 77
fi
# What the machine holds of ours stays as it is: not even a test package
# goes over it.
refusal=
for p in kolvane kolvane-demo; do
  state=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)
  [ -n "$state" ] && [ "$state" != not-installed ] && refusal+="package $p is $state; "
done
for folder in "$real_data" "$real_demo_data"; do
  [ -e "$folder" ] && refusal+="the data folder $folder exists; "
done
getent group "$group" >/dev/null && refusal+="the group $group exists; "
for f in /usr/bin/USBKolvaneSupply /usr/bin/KolvaneExcel /usr/lib/udev/rules.d/70-kolvane-supply.rules; do
  [ -e "$f" ] && refusal+="$f exists; "
done
if [ -n "$refusal" ]; then
  echo "skipped: this machine has the programs or their data, which this test would change: ${refusal%; }"
  exit 77
fi

# The packages' data folders, compiled into the programs and their
# maintainer scripts: under the build tree, never the real ones. The
# packages' own build tree is kept for the next run.
scratch=$build/pkg
data=$scratch/KORV/Kolvane
demo_data=$scratch/KORV/Kolvane-demo
out=$scratch/packages
# The programs this test started, and the xvfb-run around each.
programs=() sessions=()
stop_programs() {
  local p
  for p in "${programs[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${sessions[@]}"; do wait "$p" 2>/dev/null; done
  programs=() sessions=()
}
cleanup() {
  stop_programs
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kolvane-demo kolvane >/dev/null 2>&1
  getent group "$group" >/dev/null && delgroup --system --quiet "$group" >/dev/null 2>&1
  rm -rf "$scratch/KORV" "$out"
}
trap cleanup EXIT
rm -rf "$scratch/KORV" "$out"
mkdir -p "$out"
export DEBIAN_FRONTEND=noninteractive
apt_quiet() { apt-get "$@" -y -q >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; return 1; }; }

echo "building the packages with their data folders under $scratch/KORV"
if ! { cmake -S "$source_dir" -B "$scratch/build" -DCMAKE_BUILD_TYPE=Release \
         -DKOLVANE_BUILD_TESTS=OFF -DKOLVANE_BUILD_BENCHMARKS=OFF \
         -DKOLVANE_DATA_DIR="$data" -DKOLVANE_DEMO_DATA_DIR="$demo_data" \
       && cmake --build "$scratch/build" -j"$(nproc)"; } >"$out/build.log" 2>&1; then
  tail -n 30 "$out/build.log" >&2; fail "the package build"; finish; exit 1
fi
# lintian judges the packages as they ship, made from the build under test
# (making them installs nothing); the scratch ones, whose data folders are
# the test's own, are the ones installed.
cpack --config "$build/CPackConfig.cmake" -B "$out/shipped" >/dev/null || { fail "cpack"; finish; exit 1; }
shipped=("$out"/shipped/kolvane_*_amd64.deb "$out"/shipped/kolvane-demo_*_amd64.deb)
for deb in "${shipped[@]}"; do
  [ -f "$deb" ] && pass "$(basename "$deb"), $(stat -c %s "$deb") bytes" || fail "no $deb"
done
findings=$(lintian "${shipped[@]}" 2>/dev/null | grep -E '^[EW]: ')
[ -z "$findings" ] && pass "lintian: no error, no warning" || fail "lintian: $findings"
dpkg-deb -f "${shipped[0]}" Depends | grep -q 'libwxgtk3.2' && dpkg-deb -f "${shipped[0]}" Depends | grep -q 'xdg-utils' \
  && pass "Depends computed from the linked libraries, plus xdg-utils" || fail "Depends: $(dpkg-deb -f "${shipped[0]}" Depends)"
cpack --config "$scratch/build/CPackConfig.cmake" -B "$out" >/dev/null || { fail "cpack"; finish; exit 1; }
debs=("$out"/kolvane_*_amd64.deb "$out"/kolvane-demo_*_amd64.deb)

apt_quiet install "${debs[@]}" && pass "apt-get install of both packages" || { fail "apt-get install"; finish; exit 1; }
for f in /usr/bin/USBKolvaneSupply /usr/bin/KolvaneExcel /usr/bin/USBKolvaneSupply-demo /usr/bin/KolvaneExcel-demo \
         /usr/share/applications/usbkolvanesupply.desktop /usr/share/applications/kolvaneexcel.desktop \
         /usr/share/icons/hicolor/scalable/apps/kolvane.svg /usr/lib/udev/rules.d/70-kolvane-supply.rules \
         /usr/share/man/man1/USBKolvaneSupply.1.gz /usr/share/man/man1/KolvaneExcel.1.gz \
         /usr/share/man/man1/USBKolvaneSupply-demo.1.gz /usr/share/doc/kolvane/README.md \
         /usr/bin/KolvaneBoard /usr/share/applications/kolvaneboard.desktop /usr/share/man/man1/KolvaneBoard.1.gz; do
  [ -e "$f" ] || fail "$f not installed"
done
pass "programs, desktop entries, icon, udev rule, man pages and README installed"
getent group "$group" >/dev/null && pass "group $group created" || fail "no group $group"
for folder in "$data" "$demo_data"; do
  if [ -f "$folder/Settings_1.txt" ] && [ -f "$folder/Output/Output_2.txt" ] \
     && [ "$(stat -c '%a %G' "$folder")" = "2775 $group" ] \
     && [ "$(stat -c '%a %G' "$folder/Settings_2.txt")" = "664 $group" ]; then
    pass "${folder#$scratch/} laid out for the group"
  else
    fail "$folder: $(ls -la "$folder" 2>&1)"
  fi
done

# start_installed PROGRAM: the installed PROGRAM on an X display of its own;
# sets pid to the program's own process.
start_installed() {
  xvfb-run -a -s "-screen 0 1024x768x24" "/usr/bin/$1" >"$out/$1.log" 2>&1 &
  sessions+=($!)
  pid=
  for _ in $(seq 100); do
    pid=$(pgrep -P "$!" -x -f "/usr/bin/$1" | head -n 1)
    [ -n "$pid" ] && break
    sleep 0.1
  done
  [ -n "$pid" ] && programs+=("$pid")
}
log=$demo_data/Output/Output_1.txt

# This version's help file in both data folders; F1 in the installed demo
# starts the desktop's viewer (a stand-in for xdg-open here, which notes
# what it was given) on the demo's own.
for folder in "$data" "$demo_data"; do
  cmp -s "$folder/Help Files/KLVN Help.chm" "/usr/share/kolvane/KLVN Help.chm" \
    && pass "${folder#$scratch/} holds the help file" || fail "${folder#$scratch/}: no help file"
done
stub=$out/viewer
mkdir -p "$stub"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/asked"\n' "$stub" > "$stub/xdg-open"
chmod +x "$stub/xdg-open"
PATH="$stub:$PATH" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  /usr/bin/USBKolvaneSupply-demo >/dev/null 2>&1 & program=$!
  window=$(timeout 20 xdotool search --sync --name "^TORAN5200" | head -n 1)
  sleep 0.5
  [ -n "$window" ] && xdotool windowfocus --sync "$window" key F1
  for _ in $(seq 50); do [ -s "$1/asked" ] && break; sleep 0.1; done
  kill "$program"; wait "$program" 2>/dev/null' _ "$stub"
[ "$(cat "$stub/asked" 2>/dev/null)" = "$demo_data/Help Files/KLVN Help.chm" ] \
  && pass "F1 in the installed demo opens its data folder's help file" \
  || fail "F1: the viewer was asked for '$(cat "$stub/asked" 2>&1)'"

# The installed monitor demo, commanded through its own settings file, and
# the real monitor beside it (no supply here: it finds none and waits).
printf 'C 0000 0\r\n' > "$demo_data/Settings_1.txt"
before=$(lines "$log")
start_installed KolvaneExcel-demo; demo_pid=$pid
start_installed KolvaneExcel; real_pid=$pid
[ -n "$demo_pid" ] && [ -n "$real_pid" ] || fail "the installed programs did not start"
sleep 2
printf 'G 0000 0\r\n' > "$demo_data/Settings_1.txt"
wait_for 8 more_lines_than "$log" "$before" && pass "the installed demo logs a reading" \
  || fail "no line from the installed demo"

# Version N+1: the same packages with a later version and programs whose
# bytes differ (a tail the loader ignores), so that which file runs shows.
version=$(dpkg-deb -f "${debs[0]}" Version)
next=$version+next1
mkdir -p "$out/next"
for deb in "${debs[@]}"; do
  tree=$out/next/tree
  rm -rf "$tree"
  dpkg-deb -R "$deb" "$tree"
  sed -i "s/^Version: .*/Version: $next/; s/(= $version)/(= $next)/" "$tree/DEBIAN/control"
  for program in "$tree"/usr/bin/*; do printf 'next1' >> "$program"; done
  (cd "$tree" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | xargs -0 md5sum > DEBIAN/md5sums)
  dpkg-deb --root-owner-group -b "$tree" "$out/next/$(basename "${deb/_$version/_$next}")" >/dev/null
done
next_debs=("$out"/next/*.deb)
kept_settings=$(md5sum < "$demo_data/Settings_1.txt")
apt_quiet install "${next_debs[@]}" && pass "apt-get upgrade to $next while both programs run" \
  || fail "apt-get upgrade while programs run"
[ "$(dpkg-query -W -f='${Version}' kolvane)" = "$next" ] && [ "$(dpkg-query -W -f='${Version}' kolvane-demo)" = "$next" ] \
  && pass "both packages at $next" || fail "after the upgrade: $(dpkg-query -W kolvane kolvane-demo)"
tail -c 5 /usr/bin/KolvaneExcel-demo | grep -q next1 || fail "/usr/bin/KolvaneExcel-demo is not the new file"
kill -0 "$demo_pid" 2>/dev/null && kill -0 "$real_pid" 2>/dev/null \
  && pass "the running programs go on through the upgrade" || fail "a program ended in the upgrade"
case $(readlink "/proc/$demo_pid/exe") in
  *'(deleted)') pass "the running demo is still the old file" ;;
  *) fail "the running demo: $(readlink "/proc/$demo_pid/exe")" ;;
esac
upgraded=$(lines "$log")
wait_for 5 more_lines_than "$log" "$upgraded" && pass "the running demo logs after the upgrade" \
  || fail "no line from the running demo after the upgrade"
[ "$(md5sum < "$demo_data/Settings_1.txt")" = "$kept_settings" ] || fail "the upgrade changed a settings file"
printf 'C 0000 0\r\n' > "$demo_data/Settings_1.txt"
sleep 1
stop_programs
start_installed KolvaneExcel-demo
[ -n "$pid" ] && [ "$(readlink "/proc/$pid/exe")" = /usr/bin/KolvaneExcel-demo ] \
  && tail -c 5 "/proc/$pid/exe" | grep -q next1 \
  && pass "the next start runs the new version" || fail "the next start: $(readlink "/proc/$pid/exe" 2>&1)"
stop_programs

printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf '1.500\t1500\t3\r\n' >> "$data/Output/Output_1.txt"
kept_settings=$(md5sum < "$data/Settings_1.txt"); kept_log=$(md5sum < "$data/Output/Output_1.txt")
apt_quiet remove kolvane-demo kolvane && pass "apt-get remove" || fail "apt-get remove"
[ ! -e /usr/bin/USBKolvaneSupply ] && [ -f "$data/Output/Output_1.txt" ] && [ -d "$demo_data" ] \
  && getent group "$group" >/dev/null && pass "removed: programs gone, data folders and group kept" \
  || fail "after remove"
apt_quiet install "${debs[@]}" && pass "installed again" || fail "apt-get install again"
[ "$(md5sum < "$data/Settings_1.txt")" = "$kept_settings" ] && [ "$(md5sum < "$data/Output/Output_1.txt")" = "$kept_log" ] \
  && pass "installing again overwrote no settings file and no log" || fail "installing again changed the data"

apt_quiet purge kolvane-demo kolvane && pass "apt-get purge" || fail "apt-get purge"
[ -f "$data/Output/Output_1.txt" ] && [ "$(md5sum < "$data/Output/Output_1.txt")" = "$kept_log" ] \
  && getent group "$group" >/dev/null && pass "purged: the data and, as it still owns them, the group stay" \
  || fail "after purge"
apt_quiet install "${debs[@]}"
chgrp -R root "$scratch/KORV"
apt_quiet purge kolvane-demo kolvane
! getent group "$group" >/dev/null && [ -f "$data/Output/Output_1.txt" ] \
  && pass "purged with no file of the group left: the group goes, the data stays" \
  || fail "after the second purge"
finish
