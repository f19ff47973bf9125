#!/usr/bin/env bash
# The shipped udev rule, read by udev itself: it parses without complaint, tags
# a supply's hidraw node for the seated user, and leaves other hidraw nodes
# alone. Puts the rule in /run/udev/rules.d for the run (root only).
# Usage: udev_rule_test.sh RULE_FILE UDEV_PROBE
set -u
rule=$1
probe=$2
source "$(dirname "$0")/../e2e/lib.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "needs root to place a rule in /run/udev/rules.d"
  exit 77
fi
installed=/run/udev/rules.d/70-kolvane-supply-under-test.rules
mkdir -p /run/udev/rules.d
cp "$rule" "$installed"
# udevadm test records the emulated node in udev's database; clear it.
forget_probe() { find /run/udev -name '+hidraw:hidraw-kolvane-probe' -delete 2>/dev/null; }
forget_probe
trap 'rm -f "$installed"; forget_probe' EXIT

supply=$(umockdev-wrapper "$probe" "KORV QTX: TORAN5200 rev B"); forget_probe
other=$(umockdev-wrapper "$probe" "USB Optical Mouse"); forget_probe

grep -q "Reading rules file: $installed" <<<"$supply" && pass "udev reads the rule" \
  || fail "udev did not read the rule"
if grep -q "^$installed:[0-9]" <<<"$supply"; then
  fail "udev complains: $(grep "^$installed:" <<<"$supply")"
else
  pass "the rule parses without complaint"
fi
grep -q '^CURRENT_TAGS=.*:uaccess:' <<<"$supply" && pass "a supply's node is tagged uaccess" \
  || fail "a supply's node is not tagged uaccess"
grep -q '^CURRENT_TAGS=.*:uaccess:' <<<"$other" && fail "another HID device's node is tagged uaccess" \
  || pass "another HID device's node is left alone"
finish
