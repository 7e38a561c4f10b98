#!/usr/bin/env bash
# app_restart.sh BRINDO: run under run_under_xvfb.sh. A start of the program a moment after a
# `brindo --quit`, or a moment before one, as a person quits from the launcher's menu and starts
# it again: the two processes reach the running program in either order, the later one first on
# a busy machine. Whichever comes first, the start never ends with nothing shown: once the
# program that quit has ended, the start is still running with a main window of its own. Also
# with the quit slow (its page's web process stopped, the quit waiting out its bound).
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
start_brindo
trap 'status=$?; kill -KILL ${stopped:-} 2>/dev/null || true; kill $pid ${second:-} 2>/dev/null || true;
  [ $status = 0 ] || cat "$log"' EXIT
[ -n "$(mapped_window Brindo)" ] || { echo "no main window"; exit 1; }

# One round: $1 is "quit-first" or "start-first", $2 "slow" to stop the page's web process first.
round() {
  stopped=""
  if [ "${2:-}" = slow ]; then
    stopped="$(web_processes "$pid")"
    kill -STOP $stopped
  fi
  if [ "$1" = quit-first ]; then
    "$brindo" --quit >>"$log" 2>&1 &
    quitter=$!
    sleep 0.3
    "$brindo" >>"$log" 2>&1 &
    second=$!
  else
    "$brindo" >>"$log" 2>&1 &
    second=$!
    sleep 0.2
    "$brindo" --quit >>"$log" 2>&1 &
    quitter=$!
  fi
  ended_cleanly
  [ -z "$stopped" ] || kill -KILL $stopped 2>/dev/null || true
  wait $quitter || { echo "$1: the quitting start failed"; return 1; }
  # The program that quit has ended: a main window now is the new one's.
  kill -0 "$second" 2>/dev/null ||
    { echo "$1 ${2:-}: the start ended with status $(wait $second; echo $?) and nothing shown"; return 1; }
  [ -n "$(mapped_window Brindo)" ] || { echo "$1 ${2:-}: the start opened no window"; return 1; }
  pid=$second
  second=""
}

for order in quit-first start-first quit-first start-first; do round $order; done
round quit-first slow
round start-first slow
timeout 90 "$brindo" --quit || { echo "the last quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app restart: 1 passed, 0 failed"
