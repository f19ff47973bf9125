#!/usr/bin/env bash
# The help file the build made, unpacked by a CHM reader (extract_chmLib):
# its table of contents and its index point at pages it holds, every link
# of every page too, and it holds the guide's pages.
# Usage: help_file_test.sh HELP_FILE GUIDE_FOLDER (the pages as the build made them)
set -u
source "$(dirname "$0")/../e2e/lib.sh"
help=$1 sources=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

extract_chmLib "$help" "$out" >/dev/null 2>&1 || { fail "extract_chmLib could not unpack $help"; finish; exit; }
for page in "$sources"/*.html; do
  name=$(basename "$page")
  cmp -s "$page" "$out/$name" && pass "holds $name as written" || fail "$name missing or changed"
done
for list in toc.hhc index.hhk; do
  [ -f "$out/$list" ] || { fail "no $list"; continue; }
  targets=$(grep -o 'name="Local" value="[^"]*"' "$out/$list" | sed 's/.*value="//; s/"$//' | sort -u)
  [ -n "$targets" ] || fail "$list points nowhere"
  missing=$(for t in $targets; do [ -f "$out/$t" ] || echo "$t"; done)
  [ -z "$missing" ] && pass "$list: every entry is a page ($(echo "$targets" | wc -l) pages)" \
    || fail "$list points at pages it does not hold: $missing"
done
grep -q '^Contents file=toc.hhc' "$sources/guide.hhp" && grep -q '^Index file=index.hhk' "$sources/guide.hhp" \
  && pass "the project names the contents and the index" || fail "the project lacks contents or index"
# Every page of the table of contents is in it, and every link of a page
# leads to a page that is there.
for page in "$out"/*.html; do
  name=$(basename "$page")
  grep -q "value=\"$name\"" "$out/toc.hhc" || fail "$name is not in the table of contents"
  for link in $(grep -o 'href="[^"#]*' "$page" | sed 's/href="//'); do
    [ -f "$out/$link" ] || fail "$name links to $link, which is not there"
  done
done
finish
