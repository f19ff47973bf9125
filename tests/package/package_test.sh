#!/usr/bin/env bash
# The Debian packages as a lab admin meets them, in one scenario on this
# machine (as root; CI runs as root): build both, lintian, install with apt,
# check files, group and data folders, see the installed demo log a reading,
# remove (the data stays), install again (nothing overwritten), purge (the
# group stays while the data folders belong to it, and goes once they do not).
# Usage: package_test.sh BUILD_DIR DATA_DIR DEMO_DATA_DIR
set -u
build=$1
data=$2
demo_data=$3
source "$(dirname "$0")/../e2e/lib.sh"

if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
  echo "needs root and apt"; exit 77
fi
out=$(mktemp -d)
demo_pid=
# The demo, then xvfb-run and its Xvfb.
stop_demo() {
  [ -n "$demo_pid" ] || return 0
  pkill -f '^/usr/bin/KolvaneExcel-demo' 2>/dev/null
  wait "$demo_pid" 2>/dev/null
  demo_pid=
}
cleanup() {
  stop_demo
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kolvane-demo kolvane >/dev/null 2>&1
  rm -rf "$out"
}
trap cleanup EXIT
export DEBIAN_FRONTEND=noninteractive
apt_quiet() { apt-get "$@" -y -q >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; return 1; }; }

cpack --config "$build/CPackConfig.cmake" -B "$out" >/dev/null || { fail "cpack"; finish; exit 1; }
debs=("$out"/kolvane_*_amd64.deb "$out"/kolvane-demo_*_amd64.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] && pass "$(basename "$deb"), $(stat -c %s "$deb") bytes" || fail "no $deb"
done
findings=$(lintian "${debs[@]}" 2>/dev/null | grep -E '^[EW]: ')
[ -z "$findings" ] && pass "lintian: no error, no warning" || fail "lintian: $findings"
dpkg-deb -f "${debs[0]}" Depends | grep -q 'libwxgtk3.2' && dpkg-deb -f "${debs[0]}" Depends | grep -q 'xdg-utils' \
  && pass "Depends computed from the linked libraries, plus xdg-utils" || fail "Depends: $(dpkg-deb -f "${debs[0]}" Depends)"

apt_quiet install "${debs[@]}" && pass "apt-get install of both packages" || { fail "apt-get install"; finish; exit 1; }
for f in /usr/bin/USBKolvaneSupply /usr/bin/KolvaneExcel /usr/bin/USBKolvaneSupply-demo /usr/bin/KolvaneExcel-demo \
         /usr/share/applications/usbkolvanesupply.desktop /usr/share/applications/kolvaneexcel.desktop \
         /usr/share/icons/hicolor/scalable/apps/kolvane.svg /usr/lib/udev/rules.d/70-kolvane-supply.rules \
         /usr/share/man/man1/USBKolvaneSupply.1.gz /usr/share/man/man1/KolvaneExcel.1.gz \
         /usr/share/man/man1/USBKolvaneSupply-demo.1.gz /usr/share/doc/kolvane/README.md; do
  [ -e "$f" ] || fail "$f not installed"
done
pass "programs, desktop entries, icon, udev rule, man pages and README installed"
getent group kolvane >/dev/null && pass "group kolvane created" || fail "no group kolvane"
for folder in "$data" "$demo_data"; do
  if [ -f "$folder/Settings_1.txt" ] && [ -f "$folder/Output/Output_2.txt" ] \
     && [ "$(stat -c '%a %G' "$folder")" = "2775 kolvane" ] \
     && [ "$(stat -c '%a %G' "$folder/Settings_2.txt")" = "664 kolvane" ]; then
    pass "$folder laid out for the group"
  else
    fail "$folder: $(ls -la "$folder" 2>&1)"
  fi
done

# The installed monitor demo, commanded through its own settings file.
printf 'C 0000 0\r\n' > "$demo_data/Settings_1.txt"
before=$(lines "$demo_data/Output/Output_1.txt")
xvfb-run -a -s "-screen 0 1024x768x24" /usr/bin/KolvaneExcel-demo >"$out/demo.log" 2>&1 &
demo_pid=$!
sleep 2
printf 'G 0000 0\r\n' > "$demo_data/Settings_1.txt"
wait_for 8 more_lines_than "$demo_data/Output/Output_1.txt" "$before" \
  && pass "the installed demo logs a reading" || fail "no line from the installed demo"
printf 'C 0000 0\r\n' > "$demo_data/Settings_1.txt"
sleep 1
stop_demo

printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf '1.500\t1500\t3\r\n' >> "$data/Output/Output_1.txt"
kept_settings=$(md5sum < "$data/Settings_1.txt"); kept_log=$(md5sum < "$data/Output/Output_1.txt")
apt_quiet remove kolvane-demo kolvane && pass "apt-get remove" || fail "apt-get remove"
[ ! -e /usr/bin/USBKolvaneSupply ] && [ -f "$data/Output/Output_1.txt" ] && [ -d "$demo_data" ] \
  && getent group kolvane >/dev/null && pass "removed: programs gone, data folders and group kept" \
  || fail "after remove"
apt_quiet install "${debs[@]}" && pass "installed again" || fail "apt-get install again"
[ "$(md5sum < "$data/Settings_1.txt")" = "$kept_settings" ] && [ "$(md5sum < "$data/Output/Output_1.txt")" = "$kept_log" ] \
  && pass "installing again overwrote no settings file and no log" || fail "installing again changed the data"

apt_quiet purge kolvane-demo kolvane && pass "apt-get purge" || fail "apt-get purge"
[ -f "$data/Output/Output_1.txt" ] && [ "$(md5sum < "$data/Output/Output_1.txt")" = "$kept_log" ] \
  && getent group kolvane >/dev/null && pass "purged: the data and, as it still owns them, the group stay" \
  || fail "after purge"
apt_quiet install "${debs[@]}"
chgrp -R root "$data" "$demo_data"
apt_quiet purge kolvane-demo kolvane
! getent group kolvane >/dev/null && [ -f "$data/Output/Output_1.txt" ] \
  && pass "purged with no file of the group left: the group goes, the data stays" \
  || fail "after the second purge"
finish
