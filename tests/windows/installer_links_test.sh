#!/usr/bin/env bash
# KolvaneSetup.exe /S, run as administrator, where a signed-in user has
# planted links in the data folders, which every such user may change: a
# link for the data folders' parent, a data folder, Output or Help Files
# makes the installer refuse (exit code 3) before it installs anything, and
# nothing is written through it; a link for the help file is replaced by
# the help file, never written through.
# What wine 8.0 can make: no junction and no Windows symbolic link
# (FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED; CreateSymbolicLinkW
# reports success and makes nothing). A Unix symbolic link to a folder is what
# wine shows as a reparse point (attributes DIRECTORY | REPARSE_POINT), so that
# is what this test plants for a folder. A Unix link to a file looks like a
# plain file to wine, as a hard link does on Windows: the installer cannot
# refuse it, and must not write through it.
# Usage: installer_links_test.sh KolvaneSetup.exe   (in the wine session)
set -u
source "$(dirname "$0")/../e2e/lib.sh"
setup=$1
case ${WINEPREFIX:-} in
  */wine-session/prefix) ;;
  *) echo "refusing to run outside the tests' wine session (WINEPREFIX=${WINEPREFIX:-})" >&2; exit 1 ;;
esac
drive=$WINEPREFIX/drive_c
programs=$drive/Program\ Files/Kolvane
menu=$drive/ProgramData/Microsoft/Windows/Start\ Menu/Programs/Kolvane
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Kolvane'
help="$(dirname "$setup")/help/KLVN Help.chm"
outside=$(mktemp -d) || exit 1
if [ -L "$outside" ] || [ -n "$(ls -A "$outside")" ]; then
  echo "refusing to run: $outside is not a fresh folder of this test's" >&2; exit 1
fi

clear_install() {
  rm -rf "$programs" "$menu" "$drive/KORV"
  wine reg delete "$key" /f </dev/null >/dev/null 2>&1
}
trap 'clear_install; rm -rf "$outside"' EXIT
# The data folders as an earlier install left them, and the files that
# plants point at, made afresh for each case.
lay_out() {
  clear_install
  local folder
  for folder in "$drive/KORV/Kolvane" "$drive/KORV/Kolvane-demo"; do
    fresh_data_folder "$folder"
    mkdir "$folder/Help Files"
    printf 'an older guide\r\n' > "$folder/Help Files/KLVN Help.chm"
  done
  rm -rf "${outside:?}"/*
  printf 'outside\n' > "$outside/file"
  mkdir "$outside/dir"
  printf 'inner\n' > "$outside/dir/inner"
}
outside_state() {
  (cd "$outside" && find -P . -printf '%p %y %m %s %n\n' | LC_ALL=C sort
   find -P . -type f -exec md5sum {} + | LC_ALL=C sort)
}
installed() { [ -e "$programs" ] || wine reg query "$key" </dev/null >/dev/null 2>&1; }

while IFS='|' read -r name target; do
  lay_out
  path=$drive/$name
  rm -rf "$path"
  ln -s "$outside/$target" "$path"
  before=$(outside_state)
  wine "$setup" /S </dev/null >/dev/null 2>&1
  status=$?
  what="C:\\${name//\//\\} as a link to a $target"
  [ "$(outside_state)" = "$before" ] && { [ "$target" = file ] || [ "$(readlink "$path")" = "$outside/$target" ]; } \
    && pass "$what: nothing written through it" \
    || fail "$what: $(ls -la "$path"); outside changed: $(diff <(echo "$before") <(outside_state))"
  if [ "$target" = dir ]; then
    [ "$status" -eq 3 ] && ! installed && pass "$what: refused (exit code 3), nothing installed" \
      || fail "$what: exit status $status; Program Files holds: $(ls "$programs" 2>&1)"
  else
    [ "$status" -eq 0 ] && [ ! -L "$path" ] && cmp -s "$path" "$help" \
      && pass "$what: replaced by the help file, the install done" \
      || fail "$what: exit status $status; $(ls -la "$path")"
  fi
done <<CASES
KORV|dir
KORV/Kolvane|dir
KORV/Kolvane/Output|dir
KORV/Kolvane-demo/Help Files|dir
KORV/Kolvane/Help Files/KLVN Help.chm|file
CASES
finish
