#!/usr/bin/env bash
# The install step into a staging folder: every file where the README says,
# with the modes that let the group share the data folder; a second install
# keeps what the settings files and logs hold. The demos have a data folder
# of their own and carry no path of the real one.
# Usage: install_test.sh BUILD_DIR DATA_DIR DEMO_DATA_DIR
set -u
build=$1
data_dir=$2
demo_data_dir=$3
source "$(dirname "$0")/../e2e/lib.sh"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
install_into_stage() { DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null; }

install_into_stage || { fail "cmake --install failed"; finish; exit 1; }
for f in usr/bin/USBKolvaneSupply usr/bin/KolvaneExcel usr/bin/USBKolvaneSupply-demo \
         usr/bin/KolvaneExcel-demo usr/bin/KolvaneBoard; do
  [ -x "$stage/$f" ] && pass "/$f" || fail "/$f missing or not executable"
done
for f in usr/share/applications/usbkolvanesupply.desktop usr/share/applications/kolvaneexcel.desktop \
         usr/share/applications/kolvaneboard.desktop; do
  if desktop-file-validate "$stage/$f"; then pass "/$f is a valid desktop entry"; else fail "/$f"; fi
done
[ -f "$stage/usr/lib/udev/rules.d/70-kolvane-supply.rules" ] && pass "udev rule in /usr/lib/udev/rules.d" \
  || fail "udev rule missing"

# The data folder each program was built with, as the C string it holds.
# The byte before a string may be printable data of its own ("@/KORV/...");
# one that could be part of a path may not.
holds_folder() {
  strings -n 4 "$1" | awk -v p="$2" '
    length($0) >= length(p) && substr($0, length($0) - length(p) + 1) == p {
      if (length($0) == length(p) || substr($0, length($0) - length(p), 1) !~ /[[:alnum:]\/._-]/) found = 1 }
    END { exit !found }'
}
for p in USBKolvaneSupply KolvaneExcel; do
  if holds_folder "$stage/usr/bin/$p" "$data_dir" && ! holds_folder "$stage/usr/bin/$p" "$demo_data_dir" \
     && holds_folder "$stage/usr/bin/$p-demo" "$demo_data_dir" && ! holds_folder "$stage/usr/bin/$p-demo" "$data_dir"; then
    pass "$p uses $data_dir, $p-demo $demo_data_dir"
  else
    fail "$p and its demo: data folders not apart"
  fi
done
[ "$data_dir" != "$demo_data_dir" ] || fail "one data folder for both"

demo_data=$stage$demo_data_dir
[ -f "$demo_data/Settings_1.txt" ] && [ -f "$demo_data/Settings_2.txt" ] && [ -d "$demo_data/Output" ] \
  && pass "the demos' data folder is laid out" || fail "the demos' data folder is missing"
real_files=$(cd "$stage$data_dir" && find . -mindepth 1 | sort | tr '\n' ' ')
[ "$real_files" = "./Help Files ./Help Files/KLVN Help.chm ./Output ./Output/Output_1.txt ./Output/Output_2.txt ./Settings_1.txt ./Settings_2.txt " ] \
  && pass "the real data folder holds its own files only" || fail "the real data folder holds: $real_files"
cmp -s "$stage$data_dir/Help Files/KLVN Help.chm" "$stage/usr/share/kolvane/KLVN Help.chm" \
  && cmp -s "$demo_data/Help Files/KLVN Help.chm" "$stage/usr/share/kolvane/KLVN Help.chm" \
  && pass "both data folders hold the installed help file" || fail "a data folder lacks the help file"

data=$stage$data_dir
for n in 1 2; do
  [ "$(cat "$data/Settings_$n.txt")" = "$(printf 'C 0000 0\r')" ] && pass "Settings_$n.txt holds C 0000 0" \
    || fail "Settings_$n.txt holds '$(cat -A "$data/Settings_$n.txt")'"
  [ "$(stat -c %a "$data/Settings_$n.txt")" = 664 ] || fail "Settings_$n.txt not group-writable"
  [ -f "$data/Output/Output_$n.txt" ] && [ "$(stat -c %a "$data/Output/Output_$n.txt")" = 664 ] \
    && pass "Output/Output_$n.txt, group-writable" || fail "Output/Output_$n.txt"
done
[ "$(stat -c %a "$data")" = 2775 ] && [ "$(stat -c %a "$data/Output")" = 2775 ] \
  && pass "data folder and Output: group-writable, set-group-ID" || fail "folder modes"

printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf '1.500\t1500\t3\r\n' > "$data/Output/Output_1.txt"
install_into_stage
[ "$(cat "$data/Settings_1.txt")" = "$(printf 'S 1500 1\r')" ] && \
  [ "$(cat "$data/Output/Output_1.txt")" = "$(printf '1.500\t1500\t3\r')" ] \
  && pass "installing again keeps the settings and the logs" || fail "installing again changed files"
finish
