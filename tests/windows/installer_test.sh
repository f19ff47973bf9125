#!/usr/bin/env bash
# KolvaneSetup.exe run silently under wine (/S): the programs under Program
# Files with Start-menu entries for the two real ones, both data folders laid
# out; a second install keeps the settings and logs a lab has made; the
# uninstaller removes the programs and leaves the data.
# Usage: installer_test.sh KolvaneSetup.exe   (in the wine session)
set -u
source "$(dirname "$0")/../e2e/lib.sh"
setup=$1
drive=$WINEPREFIX/drive_c
programs=$drive/Program\ Files/Kolvane
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kolvane
data=$drive/KORV/Kolvane
demo_data=$drive/KORV/Kolvane-demo
rm -rf "$programs" "$menu" "$drive/KORV"

install() { wine "$setup" /S </dev/null >/dev/null 2>&1; }
install || fail "first install: exit status $?"
for f in USBKolvaneSupply.exe KolvaneExcel.exe USBKolvaneSupply-demo.exe KolvaneExcel-demo.exe Uninstall.exe; do
  [ -f "$programs/$f" ] || fail "no $f under Program Files"
done
cmp -s "$programs/USBKolvaneSupply.exe" "$(dirname "$setup")/bin/USBKolvaneSupply.exe" \
  || fail "the installed panel is not the one built"
[ -f "$menu/USBKolvaneSupply.lnk" ] && [ -f "$menu/KolvaneExcel.lnk" ] \
  && [ "$(ls "$menu" | wc -l)" -eq 2 ] && pass "Start-menu entries for the two real programs" \
  || fail "Start menu holds: $(ls "$menu" 2>&1)"
for folder in "$data" "$demo_data"; do
  if [ "$(cat "$folder/Settings_1.txt")" = $'C 0000 0\r' ] && [ "$(cat "$folder/Settings_2.txt")" = $'C 0000 0\r' ] \
     && [ -d "$folder/Output" ] && [ -z "$(ls "$folder/Output")" ]; then
    pass "data folder ${folder#$drive/} laid out"
  else
    fail "data folder ${folder#$drive/}: $(ls -R "$folder" 2>&1)"
  fi
done
wine reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvane' /v DisplayName 2>/dev/null \
  | grep -q 'Kolvane 1' && pass "listed among installed programs" || fail "no uninstall entry"

# What a lab has made since must survive a second install.
printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf '1.500\t1500\t3\r\n' > "$data/Output/Output_1.txt"
install || fail "second install: exit status $?"
[ "$(cat "$data/Settings_1.txt")" = $'S 1500 1\r' ] && [ "$(cat "$data/Output/Output_1.txt")" = $'1.500\t1500\t3\r' ] \
  && [ "$(cat "$data/Settings_2.txt")" = $'C 0000 0\r' ] \
  && pass "a second install keeps settings and logs" || fail "a second install changed the data folder"

# The uninstaller copies itself away and returns at once: wait for it.
wine "C:\\Program Files\\Kolvane\\Uninstall.exe" /S </dev/null >/dev/null 2>&1
if wait_for 30 test ! -e "$programs/Uninstall.exe"; then
  wait_for 5 test ! -e "$programs"
  ls "$programs" >/dev/null 2>&1 && fail "Program Files\\Kolvane still holds: $(ls "$programs")" \
    || pass "uninstall removes the programs"
else
  fail "the uninstaller did not finish"
fi
[ ! -e "$menu" ] && pass "uninstall removes the Start-menu entries" || fail "Start menu: $(ls "$menu")"
[ "$(cat "$data/Settings_1.txt")" = $'S 1500 1\r' ] && [ "$(cat "$data/Output/Output_1.txt")" = $'1.500\t1500\t3\r' ] \
  && [ -f "$demo_data/Settings_1.txt" ] && pass "uninstall leaves the data folders and logs" \
  || fail "uninstall touched the data: $(ls -R "$drive/KORV" 2>&1)"
finish
