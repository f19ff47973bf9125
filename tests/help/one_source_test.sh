#!/usr/bin/env bash
# What the guide, the manual pages and README say of the same things is
# written once, in help/topics/: README holds each topic as its file says,
# the guide and the manual pages are made from them, and the conversions
# keep what a reader must see (a backslash, a line starting with a dot,
# characters HTML gives a meaning).
# Usage: one_source_test.sh SOURCE_DIR GUIDE_FOLDER MAN_FOLDER (the last two as built)
set -u
source "$(dirname "$0")/../e2e/lib.sh"
source_dir=$1 guide=$2 man=$3
topics=$source_dir/help/topics.pl
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

perl "$topics" readme "$source_dir/README.md" "$source_dir/help/topics" --check \
  && pass "README holds every topic as written" || fail "README differs from help/topics/"
cp "$source_dir/README.md" "$out/README.md"
sed -i 's/only grow/only ever grow/' "$out/README.md"
perl "$topics" readme "$out/README.md" "$source_dir/help/topics" --check 2>/dev/null \
  && fail "a README edited by hand passes the check" || pass "a README edited by hand is caught"

for topic in "$source_dir"/help/topics/*.md; do
  name=$(basename "$topic" .md)
  variable=TOPIC_$(echo "$name" | tr 'a-z-' 'A-Z_')
  grep -q "<!-- topic $name: " "$source_dir/README.md" || fail "README lacks $name"
  grep -lq "<!--#topic $name-->" "$source_dir"/help/guide/*.html || fail "the guide lacks $name"
  grep -q "@$variable@" "$source_dir"/packaging/man/*.1.in || fail "the manual pages lack $name"
done
pass "each topic is in README, the guide and the manual pages"
if grep -l '<!--#topic\|@TOPIC_' "$guide"/*.html "$man"/*.1 >/dev/null 2>&1; then
  fail "a topic was left unmade in: $(grep -l '<!--#topic\|@TOPIC_' "$guide"/*.html "$man"/*.1 | tr '\n' ' ')"
else
  pass "every topic was made into the guide and the manual pages"
fi
for page in "$man"/*.1; do
  warnings=$(LC_ALL=C.UTF-8 groff -man -ww -z "$page" 2>&1)
  [ -z "$warnings" ] && pass "$(basename "$page"): groff warns of nothing" || fail "$(basename "$page"): $warnings"
done

# The conversions, on a small topic.
cat > "$out/sample.md" <<'TOPIC'
Write `printf 'G 1500 1\r\n'`.

.5 V & <less> "quoted"; **bold**.

```
.dot\first
```

| Letter | Does |
|---|---|
| `G` | Go; on |

- one
  more
TOPIC
roff=$(perl "$topics" roff "$out/sample.md")
html=$(perl "$topics" html "$out/sample.md")
expect() {  # NAME TEXT WANTED
  case $2 in *"$3"*) pass "$1" ;; *) fail "$1: no '$3' in: $2" ;; esac
}
expect "roff: a backslash is printed, not taken as an escape" "$roff" "\\fBprintf 'G 1500 1\\er\\en'\\fR"
expect "roff: a paragraph starting with a dot is text" "$roff" $'.PP\n\\&.5 V &'
expect "roff: bold" "$roff" "\\fBbold\\fR"
expect "roff: a code line starting with a dot is text" "$roff" "\\&.dot\\efirst"
expect "roff: a table row is a tagged paragraph" "$roff" $'.TP\n\\fBG\\fR\nGo; on'
expect "roff: a list item and its continued line" "$roff" $'.IP \\(bu 2\none more'
expect "html: characters with a meaning are escaped" "$html" "&amp; &lt;less&gt; &quot;quoted&quot;; <b>bold</b>"
expect "html: code" "$html" "<code>printf 'G 1500 1\\r\\n'</code>"
expect "html: a block of code" "$html" "<pre>.dot\\first</pre>"
expect "html: a table with its header" "$html" "<tr><th>Letter</th><th>Does</th></tr>"
expect "html: a list" "$html" "<li>one more</li>"
finish
