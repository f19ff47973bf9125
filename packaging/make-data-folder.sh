#!/usr/bin/env bash
# Lays out a data folder where it is missing: both settings files holding
# "C 0000 0" (one line, CR LF) and the Output folder with both logs. Never
# overwrites or shortens a file that is there.
#
# Usage: make-data-folder.sh FOLDER [GROUP [HELP_FILE]]
# With HELP_FILE, it is copied to FOLDER/Help Files/KLVN Help.chm, replacing
# the one there: an upgrade brings its own guide.
# With GROUP, the folder is shared by that group's members: the folders are
# group-owned and set-group-ID (new files keep the group), the settings files
# and logs group-writable, and where the file system keeps ACLs new logs are
# group-writable whatever the creator's umask. Both programs, run by any
# member, then append to the same logs.
set -euo pipefail
folder=$1
group=${2:-}
help=${3:-}

mkdir -p "$folder/Output"
for n in 1 2; do
  [ -e "$folder/Settings_$n.txt" ] || printf 'C 0000 0\r\n' > "$folder/Settings_$n.txt"
done
if [ -n "$help" ]; then
  mkdir -p "$folder/Help Files"
  cp "$help" "$folder/Help Files/KLVN Help.chm"
  chmod 644 "$folder/Help Files/KLVN Help.chm"
fi
[ -n "$group" ] || exit 0

for n in 1 2; do
  [ -e "$folder/Output/Output_$n.txt" ] || : > "$folder/Output/Output_$n.txt"
done
files=("$folder"/Settings_1.txt "$folder"/Settings_2.txt "$folder"/Output/Output_1.txt "$folder"/Output/Output_2.txt)
if getent group "$group" >/dev/null; then
  chgrp "$group" "$folder" "$folder/Output" "${files[@]}"
  [ -z "$help" ] || chgrp "$group" "$folder/Help Files"
fi
chmod 2775 "$folder" "$folder/Output"
[ -z "$help" ] || chmod 2775 "$folder/Help Files"
chmod 664 "${files[@]}"
if command -v setfacl >/dev/null && getent group "$group" >/dev/null; then
  setfacl -d -m "g:$group:rw" "$folder/Output" 2>/dev/null || true
fi
