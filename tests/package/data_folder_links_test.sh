#!/usr/bin/env bash
# The data-folder helper as the package's maintainer scripts run it: as root,
# at an upgrade, in a folder whose members may have planted links, hard
# links or FIFOs under the names it handles. It leaves every such name alone
# (or, for the help file, replaces the name) with a line on stderr, still
# lays out the rest, and changes nothing outside the folder: no owner,
# group, mode or byte of the files the plants point at. A normal folder is
# laid out with the modes and groups the README gives.
# Everything happens in two fresh mktemp -d folders of its own: the data
# folders in one, the files that plants point at in the other.
# Usage: data_folder_links_test.sh MAKE_DATA_FOLDER
set -u
helper=$1
source "$(dirname "$0")/../e2e/lib.sh"

if [ "$(id -u)" != 0 ]; then
  echo "skipped: the helper runs as root from the package; this test needs root"; exit 77
fi
group=users
getent group "$group" >/dev/null || { echo "skipped: no group $group to share the folders with"; exit 77; }
umask 022
scratch=$(mktemp -d) && outside=$(mktemp -d) || { echo "mktemp -d failed" >&2; exit 1; }
trap 'rm -rf "$scratch" "$outside"' EXIT
for d in "$scratch" "$outside"; do
  if [ -L "$d" ] || [ ! -d "$d" ] || [ -n "$(ls -A "$d")" ] || [ "$(stat -c %u "$d")" != 0 ]; then
    echo "refusing to run: $d is not a fresh folder of this test's" >&2; exit 1
  fi
done

help=$scratch/help.chm
printf 'ITSF help file bytes\r\n' > "$help"
# The files that plants point at, made afresh for each case.
make_outside() {
  rm -rf "${outside:?}"/* "${outside:?}"/.[!.]*
  printf 'outside\n' > "$outside/file"
  chmod 600 "$outside/file"
  mkdir "$outside/dir"
  printf 'inner\n' > "$outside/dir/inner"
  chmod 700 "$outside/dir"
}

# run FOLDER [GROUP [HELP]]: the helper on a data folder under $scratch only;
# its stderr in $scratch/stderr, its exit status in $status.
run() {
  case $1 in "$scratch"/?*) ;; *) echo "refusing to lay out $1, outside $scratch" >&2; exit 1 ;; esac
  timeout 20 "$helper" "$@" 2>"$scratch/stderr"
  status=$?
}
# Every entry of a folder with its kind, mode and group; of the outside
# folder also owner, size, link count and bytes.
listing() { (cd "$1" && find -P . -printf '%p %y %m %g\n' | LC_ALL=C sort); }
outside_state() {
  (cd "$outside" && find -P . -printf '%p %y %u %g %m %s %n\n' | LC_ALL=C sort
   find -P . -type f -exec md5sum {} + | LC_ALL=C sort)
}

normal=". d 2775 $group
./Help Files d 2775 $group
./Help Files/KLVN Help.chm f 644 root
./Output d 2775 $group
./Output/Output_1.txt f 664 $group
./Output/Output_2.txt f 664 $group
./Settings_1.txt f 664 $group
./Settings_2.txt f 664 $group"
laid_out_fully() {
  local f=$1
  [ "$(listing "$f")" = "$normal" ] && cmp -s "$f/Help Files/KLVN Help.chm" "$help" \
    && [ "$(cat "$f/Settings_1.txt")" = $'C 0000 0\r' ] && [ "$(cat "$f/Settings_2.txt")" = $'C 0000 0\r' ] \
    && [ ! -s "$f/Output/Output_1.txt" ] && [ ! -s "$f/Output/Output_2.txt" ]
}

# A normal folder, laid out, then upgraded over what a lab made since.
data=$scratch/normal
run "$data" "$group" "$help"
[ "$status" = 0 ] && [ ! -s "$scratch/stderr" ] && laid_out_fully "$data" \
  && pass "a new folder: settings, logs and folders group-shared, the help file root's" \
  || fail "a new folder (status $status, $(cat "$scratch/stderr")): $(listing "$data")"
# The help file named relative to where the helper is called from, as the
# demo script names it.
data=$scratch/relative
cd "$(dirname "$help")"
run "$data" "$group" "$(basename "$help")"
cd - >/dev/null
[ "$status" = 0 ] && laid_out_fully "$data" \
  && pass "a help file named by a relative path" \
  || fail "a help file named by a relative path (status $status, $(cat "$scratch/stderr"))"
data=$scratch/normal
printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
printf '1.500\t1500\t3\r\n' > "$data/Output/Output_1.txt"
run "$data" "$group" "$help"
[ "$status" = 0 ] && [ "$(listing "$data")" = "$normal" ] && [ "$(cat "$data/Settings_1.txt")" = $'S 1500 1\r' ] \
  && [ "$(cat "$data/Output/Output_1.txt")" = $'1.500\t1500\t3\r' ] \
  && pass "an upgrade keeps settings, logs, modes and groups" \
  || fail "an upgrade (status $status): $(listing "$data")"
data=$scratch/private
run "$data" "" "$help"
[ "$status" = 0 ] && [ "$(listing "$data")" = ". d 755 root
./Help Files d 755 root
./Help Files/KLVN Help.chm f 644 root
./Output d 755 root
./Settings_1.txt f 644 root
./Settings_2.txt f 644 root" ] && pass "without a group: settings and Output only, modes from the umask" \
  || fail "without a group (status $status): $(listing "$data")"

# What is planted, where, pointing at what. Each case lays out a folder, plants,
# then runs the helper again as an upgrade does.
same_disk=$([ "$(stat -c %d "$scratch")" = "$(stat -c %d "$outside")" ] && echo yes)
while IFS='|' read -r name kind target; do
  data=$scratch/case
  rm -rf "$data"
  make_outside
  run "$data" "$group" "$help"
  path=$data/$name
  rm -rf "$path"
  case $kind in
    link) ln -s "$target" "$path" ;;
    hard) [ -n "$same_disk" ] || { echo "skipped: $name as a hard link (other disk)"; continue; }
          ln "$target" "$path" ;;
    fifo) mkfifo "$path" ;;
  esac
  before=$(outside_state)
  planted=$(stat -c '%F %a %g %h' "$path")
  run "$data" "$group" "$help"
  what="$name as $kind${target:+ to ${target#$outside/}}"
  [ "$(outside_state)" = "$before" ] && [ ! -e "$outside/missing" ] \
    && pass "$what: nothing outside changed" || fail "$what: outside changed: $(diff <(echo "$before") <(outside_state))"
  if [ "$name" = "Help Files/KLVN Help.chm" ]; then
    [ ! -L "$path" ] && [ -f "$path" ] && cmp -s "$path" "$help" && [ "$(stat -c %a "$path")" = 644 ] \
      && grep -qF "replaced $path, where a symbolic link was" "$scratch/stderr" \
      && pass "$what: the link replaced by the help file, and said" \
      || fail "$what: $(ls -l "$path"); stderr: $(cat "$scratch/stderr")"
  else
    [ "$(stat -c '%F %a %g %h' "$path")" = "$planted" ] && { [ "$kind" != link ] || [ "$(readlink "$path")" = "$target" ]; } \
      && grep -qF "left $path alone" "$scratch/stderr" \
      && pass "$what: left as it was, and said" \
      || fail "$what: now $(stat -c '%F %a %g %h' "$path"); stderr: $(cat "$scratch/stderr")"
  fi
  # The rest of the folder laid out as in a normal one.
  rest() { grep -vF "./$name" <<<"$1"; }
  [ "$status" = 0 ] && [ "$(rest "$(listing "$data")")" = "$(rest "$normal")" ] \
    && pass "$what: the rest laid out, exit status 0" \
    || fail "$what: status $status; $(listing "$data")"
done <<EOF_CASES
Output/Output_1.txt|link|$outside/file
Settings_2.txt|link|$outside/file
Settings_1.txt|link|$outside/missing
Output|link|$outside/dir
Help Files|link|$outside/dir
Help Files/KLVN Help.chm|link|$outside/file
Output/Output_1.txt|hard|$outside/file
Output/Output_2.txt|fifo|
EOF_CASES
finish
