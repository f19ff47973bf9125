# Helpers for the end-to-end tests: a demo program under Xvfb, driven the way
# a user or a spreadsheet drives it, checked through its logs.

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; passes=$((passes + 1)); }
failures=0
passes=0

# Lays out a fresh data folder: both settings files holding "C 0000 0", an
# empty Output folder.
fresh_data_folder() {
  rm -rf "$1"
  mkdir -p "$1/Output"
  printf 'C 0000 0\r\n' > "$1/Settings_1.txt"
  printf 'C 0000 0\r\n' > "$1/Settings_2.txt"
}

lines() { if [ -f "$1" ]; then wc -l < "$1"; else echo 0; fi; }
last_line() { tail -n 1 "$1" 2>/dev/null | tr -d '\r'; }
# Conditions for wait_for, read afresh on every try.
more_lines_than() { [ "$(lines "$1")" -gt "$2" ]; }
last_line_is() { [ "$(last_line "$1")" = "$2" ]; }

# wait_for SECONDS COMMAND...: true once COMMAND succeeds within SECONDS.
wait_for() {
  local until=$(( $(date +%s%N) / 1000000 + $1 * 1000 )); shift
  while [ $(( $(date +%s%N) / 1000000 )) -lt $until ]; do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# start_program COMMAND...: starts a program and finds its window; sets pid,
# wid, X, Y, WIDTH, HEIGHT.
start_program() {
  "$@" & pid=$!
  wid=$(timeout 20 xdotool search --sync --name '^TORAN5200' | head -n 1)
  [ -n "$wid" ] || { echo "no window" >&2; kill "$pid"; exit 1; }
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# start_on_emulated_supplies PROGRAM RECORD_FOLDER: starts the program on
# the emulated supplies (emulated_supplies --record RECORD_FOLDER); one
# ending in .exe under wine, once wine has taken the supplies on: the
# program looks for supplies once, at start. Sets what start_program sets.
start_on_emulated_supplies() {
  case $1 in
    *.exe)
      wait_for 20 test -f "$2/opened" || { echo "wine never opened the emulated nodes" >&2; exit 1; }
      sleep 1
      start_program wine "$1" ;;
    *) start_program "$1" ;;
  esac
}

# Lays out a fresh data folder and starts the demo on it; sets data, log1
# and log2 besides what start_program sets.
start_demo() {
  data=$2
  log1=$data/Output/Output_1.txt
  log2=$data/Output/Output_2.txt
  fresh_data_folder "$data"
  start_program "$1"
  local title
  title=$(xdotool getwindowname "$wid")
  [ "$title" = "TORAN5200 (simulated)" ] && pass "the demo's title says it is simulated" \
    || fail "the demo's title is '$title'"
}

# Waits for a tick that was already due, then checks for 3 s that neither
# log grows.
expect_no_new_lines() {
  sleep 1.5
  local stopped1 stopped2
  stopped1=$(lines "$log1"); stopped2=$(lines "$log2")
  sleep 3
  if [ "$(lines "$log1")" -eq "$stopped1" ] && [ "$(lines "$log2")" -eq "$stopped2" ]; then
    pass "$1: no new lines"
  else
    fail "$1: lines still arrive"
  fi
}

click_at() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }

# exit_with_key KEY NAME: ends the program with KEY (xdotool's name of it)
# and checks that it goes.
exit_with_key() {
  xdotool windowfocus --sync "$wid"
  xdotool key "$1"
  if wait_for 5 bash -c "! kill -0 $pid 2>/dev/null"; then
    pass "$2 ends the program"
  else
    fail "$2 did not end the program"; kill "$pid"
  fi
}
# Ends the program with its Alt+X accelerator and checks that it goes.
exit_with_alt_x() { exit_with_key alt+x Alt+X; }

finish() {
  echo "$passes passed, $failures failed"
  [ "$failures" -eq 0 ]
}
