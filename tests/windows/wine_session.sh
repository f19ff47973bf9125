#!/usr/bin/env bash
# The wine session the Windows tests run in.
#   wine_session.sh start SESSION        a prefix in SESSION/prefix (made on
#                                        first use), Xvfb on a free display,
#                                        wine's server and services running
#   wine_session.sh run SESSION CMD...   CMD in that session (an .exe through wine)
#   wine_session.sh stop SESSION         ends the server and Xvfb
# wine's first process starts services that keep its standard output open;
# starting them here, with output closed, keeps CTest from waiting on them.
set -euo pipefail
action=$1 session=$2
shift 2
source "$(dirname "$0")/wine_env.sh" "$session/prefix"

stop() {
  wineserver -k 2>/dev/null || true
  if [ -f "$session/xvfb.pid" ]; then
    kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
    rm -f "$session/xvfb.pid"
  fi
}

case $action in
  start)
    stop
    mkdir -p "$session" "$WINEPREFIX"
    : > "$session/display"
    # Xvfb picks a free display and writes its number to fd 3.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$session/display" </dev/null >/dev/null 2>&1 &
    echo $! > "$session/xvfb.pid"
    for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
    [ -s "$session/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
    export DISPLAY=:$(head -n 1 "$session/display")
    wineserver -p </dev/null >/dev/null 2>&1
    wine wineboot </dev/null >/dev/null 2>&1
    echo "wine session on display $DISPLAY, prefix $WINEPREFIX"
    ;;
  run)
    export DISPLAY=:$(head -n 1 "$session/display")
    case $1 in
      *.exe) exec wine "$@" ;;
      *) exec "$@" ;;
    esac
    ;;
  stop) stop ;;
  *) echo "usage: $0 start|run|stop SESSION [COMMAND...]" >&2; exit 2 ;;
esac
