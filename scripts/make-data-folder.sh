#!/usr/bin/env bash
# Lays out a data folder where it is missing: both settings files holding
# "C 0000 0" (a line with CR LF) and the Output folder. Never overwrites.
# Usage: make-data-folder.sh FOLDER [OWNER_GROUP]
set -euo pipefail
folder=$1
mkdir -p "$folder/Output"
for n in 1 2; do
  [ -e "$folder/Settings_$n.txt" ] || printf 'C 0000 0\r\n' > "$folder/Settings_$n.txt"
done
