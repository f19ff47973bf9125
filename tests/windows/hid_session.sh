#!/usr/bin/env bash
# Runs COMMAND in a wine session that sees emulated USB HID devices.
#   hid_session.sh PREFIX HARNESS DEVICE... -- COMMAND...
# PREFIX: a wine prefix for these tests alone; HARNESS: emulated_supplies,
# which adds the DEVICEs and plays them. COMMAND runs in the emulation with
# WINEPREFIX set, on an X display of its own (no other test's window on it);
# an .exe as COMMAND runs through wine.
#
# wine's HID bus reads hidraw nodes only when its SDL bus is off, and it
# must start inside the emulation: no wine server may be running for PREFIX
# when the harness starts wine.
set -euo pipefail
prefix=$1 harness=$2
shift 2
here=$(dirname "$0")
source "$here/wine_env.sh" "$prefix"

if [ ! -f "$prefix/.kolvane-hid-ready" ]; then
  wineserver -k 2>/dev/null || true
  mkdir -p "$prefix"
  wine wineboot --init </dev/null >/dev/null 2>&1
  key='HKLM\System\CurrentControlSet\Services\winebus'
  wine reg add "$key" /v 'Enable SDL' /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
  wine reg add "$key" /v DisableInput /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$prefix/.kolvane-hid-ready"
fi
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true

devices=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do devices+=("$1"); shift; done
shift
# wine's server and services start with output closed (they keep it open);
# the server goes with the command, so that nothing outlives the emulation.
exec xvfb-run -a -s "-screen 0 1024x768x24" umockdev-wrapper "$harness" "${devices[@]}" -- bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine wineboot </dev/null >/dev/null 2>&1
  case $1 in *.exe) wine "$@" ;; *) "$@" ;; esac
  status=$?
  wineserver -k 2>/dev/null
  exit $status' hid_session "$@"
