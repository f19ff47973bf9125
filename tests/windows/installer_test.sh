#!/usr/bin/env bash
# KolvaneSetup.exe run silently under wine (/S), as a lab's administrator
# meets it over the years: the programs under Program Files with Start-menu
# entries for the two real ones, both data folders laid out and their rights
# given to signed-in users; while a program runs, neither the next version's
# installer nor the uninstaller replaces or removes anything (exit code 2);
# the upgrade replaces the programs where they are, keeps the settings and
# logs a lab has made, and leaves one uninstall entry with the new version;
# an install into a folder of the lab's own is upgraded in that folder; the
# uninstaller removes the programs and leaves the data.
# Usage: installer_test.sh KolvaneSetup.exe kolvane.nsi ARGV_RECORDER.exe
#   (in the wine session; makensis makes the next version from kolvane.nsi)
set -u
source "$(dirname "$0")/../e2e/lib.sh"
setup=$1
script=$2
recorder=$3
drive=$WINEPREFIX/drive_c
programs=$drive/Program\ Files/Kolvane
custom=$drive/LabTools/Kolvane
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kolvane
data=$drive/KORV/Kolvane
demo_data=$drive/KORV/Kolvane-demo
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvane'
work=$(mktemp -d)
icacls=$drive/windows/system32/icacls.exe
demo=

cleanup() {
  [ -n "$demo" ] && kill "$demo" 2>/dev/null
  [ -f "$work/icacls.exe" ] && cp "$work/icacls.exe" "$icacls"
  rm -f "${icacls%.exe}.argv"
  rm -rf "$work"
}
trap cleanup EXIT
rm -rf "$programs" "$custom" "$menu" "$drive/KORV"
wine reg delete "$key" /f </dev/null >/dev/null 2>&1

# What the installer asks icacls for: the stand-in records its arguments.
[ -f "$icacls" ] && cp "$icacls" "$work/icacls.exe"
cp "$recorder" "$icacls"

version=$(sed -n 's/^ *!define VERSION "\(.*\)"$/\1/p' "$script" | head -n 1)
next=${version%.*}.$(( ${version##*.} + 1 ))
makensis -V2 -WX -DVERSION="$next" -DOUTFILE="$work/KolvaneSetup-next.exe" "$script" >"$work/makensis.log" 2>&1 \
  || { cat "$work/makensis.log" >&2; fail "makensis for version $next"; finish; exit 1; }

# wine runs its own icacls for a program that starts one, unless told to
# take the file that is there (the stand-in).
run() { WINEDLLOVERRIDES="$WINEDLLOVERRIDES;icacls.exe=n" wine "$@" </dev/null >/dev/null 2>&1; }
reg_value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | awk -v v="$1" '$1 == v { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'; }
# Uninstall entries whose name is ours, whatever their key.
entries() { wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' /s 2>/dev/null \
  | tr -d '\r' | grep -c 'DisplayName.*REG_SZ.*Kolvane'; }
state_of() {
  (cd "$drive" && find "Program Files/Kolvane" LabTools ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kolvane \
     -type f -print0 2>/dev/null | sort -z | xargs -0 -r md5sum)
  reg_value DisplayVersion; reg_value InstallLocation
}

run "$setup" /S || fail "first install: exit status $?"
for f in USBKolvaneSupply.exe KolvaneExcel.exe USBKolvaneSupply-demo.exe KolvaneExcel-demo.exe KolvaneBoard.exe \
         Uninstall.exe; do
  [ -f "$programs/$f" ] || fail "no $f under Program Files"
done
cmp -s "$programs/USBKolvaneSupply.exe" "$(dirname "$setup")/bin/USBKolvaneSupply.exe" \
  || fail "the installed panel is not the one built"
[ -f "$menu/USBKolvaneSupply.lnk" ] && [ -f "$menu/KolvaneExcel.lnk" ] && [ -f "$menu/KolvaneBoard.lnk" ] \
  && [ "$(ls "$menu" | wc -l)" -eq 3 ] && pass "Start-menu entries for the two real programs and the board" \
  || fail "Start menu holds: $(ls "$menu" 2>&1)"
for folder in "$data" "$demo_data"; do
  if [ "$(cat "$folder/Settings_1.txt")" = $'C 0000 0\r' ] && [ "$(cat "$folder/Settings_2.txt")" = $'C 0000 0\r' ] \
     && [ -d "$folder/Output" ] && [ -z "$(ls "$folder/Output")" ] \
     && cmp -s "$folder/Help Files/KLVN Help.chm" "$(dirname "$setup")/help/KLVN Help.chm"; then
    pass "data folder ${folder#$drive/} laid out, with the help file"
  else
    fail "data folder ${folder#$drive/}: $(ls -R "$folder" 2>&1)"
  fi
done
# The last folder given rights is the real data folder.
[ "$(cat "${icacls%.exe}.argv" 2>/dev/null)" = '3|C:\KORV\Kolvane|/grant|*S-1-5-11:(OI)(CI)M|' ] \
  && pass "signed-in users get the right to change C:\\KORV\\Kolvane and what it will hold" \
  || fail "icacls was asked: $(cat "${icacls%.exe}.argv" 2>&1)"
[ "$(reg_value DisplayName)" = "Kolvane $version" ] && [ "$(reg_value DisplayVersion)" = "$version" ] \
  && [ "$(entries)" -eq 1 ] && pass "one entry among installed programs, version $version" \
  || fail "uninstall entry: '$(reg_value DisplayName)' '$(reg_value DisplayVersion)', $(entries) entries"

# What a lab has made since must survive everything below.
printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf '1.500\t1500\t3\r\n' > "$data/Output/Output_1.txt"
kept_data() {
  [ "$(cat "$data/Settings_1.txt")" = $'S 1500 1\r' ] && [ "$(cat "$data/Output/Output_1.txt")" = $'1.500\t1500\t3\r' ] \
    && [ "$(cat "$data/Settings_2.txt")" = $'C 0000 0\r' ]
}

# The installed demo runs: it logs once told to go by its settings file.
wine "$programs/KolvaneExcel-demo.exe" </dev/null >"$work/demo.log" 2>&1 &
demo=$!
printf 'G 0000 0\r\n' > "$demo_data/Settings_1.txt"
wait_for 30 more_lines_than "$demo_data/Output/Output_1.txt" 0 && pass "the installed demo runs" \
  || fail "the installed demo logs nothing"
# F1 starts wine's own hh on the help file the installer put in the demo's
# data folder: its window takes the guide's title from the file (without
# wine-gecko it shows no page).
window=$(xdotool search --name '^TORAN5200' | head -n 1)
[ -n "$window" ] && xdotool windowfocus --sync "$window" key F1
if wait_for 15 xdotool search --name '^Kolvane user guide$' >/dev/null; then
  pass "F1 in the installed demo opens the installed help file in hh"
else
  fail "F1: no help window"
fi
wine taskkill /f /im hh.exe </dev/null >/dev/null 2>&1 || true
before=$(state_of)
run "$work/KolvaneSetup-next.exe" /S
status=$?
[ "$status" -eq 2 ] && pass "the next version refuses to install while the demo runs (exit code 2)" \
  || fail "installing while the demo runs: exit status $status"
# In place (_?=), so that its exit code is the one that decides; the path
# in its short form, as NSIS takes it only unquoted.
run "C:\\Program Files\\Kolvane\\Uninstall.exe" /S '_?=C:\PROGRA~1\Kolvane'
status=$?
[ "$status" -eq 2 ] && pass "the uninstaller refuses while the demo runs (exit code 2)" \
  || fail "uninstalling while the demo runs: exit status $status"
[ "$(state_of)" = "$before" ] && kept_data && pass "nothing changed by the refused runs" \
  || fail "the refused runs changed: $(diff <(echo "$before") <(state_of))"
printf 'C 0000 0\r\n' > "$demo_data/Settings_1.txt"
kill "$demo"; wait "$demo" 2>/dev/null; demo=
sleep 1

run "$work/KolvaneSetup-next.exe" /S || fail "upgrade: exit status $?"
[ "$(reg_value DisplayName)" = "Kolvane $next" ] && [ "$(reg_value DisplayVersion)" = "$next" ] \
  && [ "$(entries)" -eq 1 ] && [ -f "$programs/KolvaneExcel.exe" ] && [ ! -e "$custom" ] \
  && pass "upgraded in place: one entry, version $next" \
  || fail "after the upgrade: '$(reg_value DisplayName)', $(entries) entries"
kept_data && pass "the upgrade keeps settings and logs" || fail "the upgrade changed the data folder"

# uninstall: the uninstaller copies itself away and returns at once; wait
# for the programs to go.
uninstall() {
  run "$1\\Uninstall.exe" /S
  wait_for 30 test ! -e "$2/Uninstall.exe" && wait_for 5 test ! -e "$2"
}
uninstall 'C:\Program Files\Kolvane' "$programs" && pass "uninstall removes the programs" \
  || fail "Program Files\\Kolvane still holds: $(ls "$programs" 2>&1)"
[ ! -e "$menu" ] && pass "uninstall removes the Start-menu entries" || fail "Start menu: $(ls "$menu")"
[ "$(entries)" -eq 0 ] || fail "an uninstall entry is left"
kept_data && [ -f "$demo_data/Settings_1.txt" ] && pass "uninstall leaves the data folders and logs" \
  || fail "uninstall touched the data: $(ls -R "$drive/KORV" 2>&1)"

# A folder of the lab's own, then the next version without /D.
run "$setup" /S '/D=C:\LabTools\Kolvane' || fail "install into C:\\LabTools\\Kolvane: exit status $?"
run "$work/KolvaneSetup-next.exe" /S || fail "upgrade of the custom folder: exit status $?"
[ -f "$custom/KolvaneExcel.exe" ] && [ ! -e "$programs" ] && [ "$(entries)" -eq 1 ] \
  && [ "$(reg_value InstallLocation)" = 'C:\LabTools\Kolvane' ] && [ "$(reg_value DisplayVersion)" = "$next" ] \
  && pass "an upgrade goes where the last install went" \
  || fail "custom folder: Program Files: $(ls "$programs" 2>&1); entry at '$(reg_value InstallLocation)', $(entries) entries"
uninstall 'C:\LabTools\Kolvane' "$custom" && pass "uninstall from the custom folder" \
  || fail "C:\\LabTools\\Kolvane still holds: $(ls "$custom" 2>&1)"
kept_data || fail "the data folder changed"
finish
