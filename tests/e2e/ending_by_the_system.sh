#!/usr/bin/env bash
# The real control panel ended by the system, not by the user, with both
# outputs on (HV 1 at 1500 V from a settings file), HV 1's log held but for
# the first way: a
# SIGTERM (a shutdown, a logout, kill), a SIGHUP (the terminal closed), a
# SIGINT (Ctrl+C), a SIGQUIT, and the X display gone. Each way, both
# supplies receive 'C' within a second, last; the program ends; the lines
# the held log could not take are kept beside it. A second SIGTERM at once
# after the first does not cut the Stop short. A PROGRAM ending in .exe runs
# under wine, in its wine session, and is ended by the session's end
# (WM_QUERYENDSESSION, WM_ENDSESSION), as Windows ends it at a logoff or a
# shutdown.
# Usage: ending_by_the_system.sh PROGRAM RECORD_FOLDER DATA_FOLDER
#   (under emulated_supplies --record RECORD_FOLDER supply:1:... supply:2:...)
set -u
source "$(dirname "$0")/lib.sh"
program=$1 record=$2 data=$3
log1=$data/Output/Output_1.txt
log2=$data/Output/Output_2.txt
sent_count() { stat -c %s "$record/hidraw$1" 2>/dev/null || echo 0; }
letters_since() { tail -c +"$(($2 + 1))" "$record/hidraw$1" 2>/dev/null; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
# Both supplies were sent 'C' after byte $1 and $2 of what they received.
both_stopped_since() { [[ $(letters_since 1 "$1") == *C* && $(letters_since 2 "$2") == *C* ]]; }

# A display of our own for the way that takes it away.
own_display() {
  : > "$record/display"
  Xvfb -displayfd 3 3>"$record/display" -nolisten tcp -screen 0 800x600x24 2>/dev/null & xvfb_pid=$!
  wait_for 20 grep -q '[0-9]' "$record/display" || { echo "no Xvfb of our own" >&2; exit 1; }
  display_number=$(tr -dc 0-9 < "$record/display")
}

# First, the program with no supply and nothing to do: the signal alone
# wakes its loop, and it ends. An emulation of its own with nothing in it:
# never the machine's own devices, which may be a lab's supplies.
case $program in
  *.exe) ;;
  *)
    fresh_data_folder "$data"
    mkdir -p "$record/no-supplies"
    start_program env UMOCKDEV_DIR="$record/no-supplies" "$program"
    sleep 1
    kill -TERM "$pid"
    if wait_for 5 bash -c "! kill -0 $pid 2>/dev/null"; then
      pass "no supply: the program ended"
    else
      fail "no supply: the program still runs"; kill -KILL "$pid"
    fi
    wait "$pid" 2>/dev/null ;;
esac

ways=(TERM HUP INT QUIT TERM-TWICE display)
case $program in *.exe) ways=(end-session) ;; esac
for way in "${ways[@]}"; do
  fresh_data_folder "$data"
  if [ "$way" = display ]; then
    own_display
    DISPLAY=:$display_number "$program" & pid=$!
  else
    start_on_emulated_supplies "$program" "$record"
  fi
  printf 'G 0000 1\r\n' > "$data/Settings_1.txt"
  wait_for 10 more_lines_than "$log2" 1 || fail "$way: no readings after G"
  printf 'S 1500 1\r\n' > "$data/Settings_1.txt"
  wait_for 10 last_line_is "$log1" "$(printf '1.500\t1500\t3')" || fail "$way: HV 1 never at 1500 V"
  # HV 1's log held: the lines wait for it, and are kept beside it at the
  # end; the error box it brings must not hold the end either. The first
  # way has no box: nothing but the signal wakes the window's loop.
  held=yes
  [ "$way" = TERM ] && held=no
  [ $held = yes ] && { mv "$log1" "$log1.before"; mkdir "$log1"; }
  sleep 2.2
  mark1=$(sent_count 1) mark2=$(sent_count 2)
  case $way in
    display) kill -KILL "$xvfb_pid" ;;
    end-session) wine wineboot --end-session </dev/null >/dev/null 2>&1 & ;;
    TERM-TWICE) kill -TERM "$pid"; sleep 0.05; kill -TERM "$pid" ;;
    *) kill -"$way" "$pid" ;;
  esac
  asked=$(now_ms)
  # A second from the signal. The session's end comes from wineboot, a wine
  # program that has to start first, in its own time on a busy machine: it
  # is given 5 s from its start. Polled, so a busy machine only makes the
  # check later, never stricter.
  bound=1000
  [ "$way" = end-session ] && bound=5000
  until both_stopped_since "$mark1" "$mark2" || [ $(( $(now_ms) - asked )) -gt $bound ]; do sleep 0.02; done
  if both_stopped_since "$mark1" "$mark2"; then
    pass "$way: both supplies sent 'C' within $bound ms"
  else
    fail "$way: after $bound ms, '$(letters_since 1 "$mark1")' and '$(letters_since 2 "$mark2")'"
  fi
  if wait_for 10 bash -c "! kill -0 $pid 2>/dev/null"; then
    pass "$way: the program ended"
  else
    fail "$way: the program still runs"; kill -KILL "$pid"
  fi
  wait "$pid" 2>/dev/null
  [[ $(letters_since 1 "$mark1") == *C && $(letters_since 2 "$mark2") == *C ]] && pass "$way: 'C' was the last" \
    || fail "$way: received after the end '$(letters_since 1 "$mark1")' and '$(letters_since 2 "$mark2")'"
  if [ $held = yes ]; then
    [ "$(lines "$log1.waiting")" -ge 2 ] && pass "$way: the held log's lines were kept beside it" \
      || fail "$way: $(lines "$log1.waiting") lines kept"
    rmdir "$log1"
  fi
done
finish
