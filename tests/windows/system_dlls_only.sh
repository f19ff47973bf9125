#!/usr/bin/env bash
# Each program is one static .exe: every DLL it imports is part of Windows.
# Usage: system_dlls_only.sh OBJDUMP PROGRAM.exe...
set -u
objdump=$1
shift
# Windows' own DLLs (compared in lower case); ws2_32.dll: the broker's sockets.
system=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll hid.dll kernel32.dll msvcrt.dll
 ole32.dll oleacc.dll oleaut32.dll setupapi.dll shell32.dll shlwapi.dll user32.dll uxtheme.dll
 version.dll winspool.drv ws2_32.dll "
system=" $(echo $system) "  # one space between names
failures=0
for program in "$@"; do
  imports=$("$objdump" -p "$program" | awk '/DLL Name:/ { print tolower($3) }')
  [ -n "$imports" ] || { echo "FAIL: no import table read from $program"; failures=$((failures + 1)); continue; }
  for dll in $imports; do
    case $system in
      *" $dll "*) ;;
      *) echo "FAIL: $(basename "$program") imports $dll"; failures=$((failures + 1)) ;;
    esac
  done
  echo "$(basename "$program"): $(echo $imports)"
done
[ "$failures" -eq 0 ]
