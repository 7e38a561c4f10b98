#!/usr/bin/env bash
# app_restart.sh BRINDO: run under run_under_xvfb.sh. A start of the program a moment after a
# `brindo --quit`, as a person quits from the launcher's menu and starts it again: on a busy
# machine the start can reach the running program before the quit does. The start never ends
# with nothing shown: once the program that quit has ended, it is still running with a main
# window of its own. Also with the quitting process held back (stopped) until the start has had
# time to hand over, with the quit slow (its page's web process stopped, the quit waiting out its
# bound), and with the start a moment before the quit (it then either ends 0, taken before the
# quit, or opens its window once the program has ended).
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
start_brindo
trap 'status=$?; kill -KILL ${stopped:-} 2>/dev/null || true; kill -CONT ${quitter:-} 2>/dev/null || true;
  kill $pid ${second:-} 2>/dev/null || true; [ $status = 0 ] || cat "$log"' EXIT
[ -n "$(mapped_window Brindo)" ] || { echo "no main window"; exit 1; }

# Starts `brindo --quit` in the background ($quitter) and stops it as soon as it runs the
# program (its first argument is the program's path), long before it can reach the running one.
# In a session of its own: a stopped process in this script's process group is sent SIGHUP when
# the group loses its last tie to its parent's.
start_held_quit() {
  setsid "$brindo" --quit >>"$log" 2>&1 &
  quitter=$!
  local arg0="" i
  for ((i = 0; i < 1000000; i++)); do
    read -r -d '' arg0 <"/proc/$quitter/cmdline" || true
    [ "$arg0" = "$brindo" ] && break
  done
  [ "$arg0" = "$brindo" ] || { echo "the quitting start never ran the program"; return 1; }
  kill -STOP $quitter
}

ended() { ! kill -0 "$1" 2>/dev/null; }

# One round: $1 is "quit-first", "quit-held" or "start-first", $2 "slow" to stop the page's web
# process first.
round() {
  stopped="" quitter=""
  if [ "${2:-}" = slow ]; then
    stopped="$(web_processes "$pid")"
    kill -STOP $stopped
  fi
  case "$1" in
    quit-first)
      "$brindo" --quit >>"$log" 2>&1 &
      quitter=$!
      sleep 0.3
      "$brindo" >>"$log" 2>&1 &
      second=$! ;;
    quit-held)
      start_held_quit
      "$brindo" >>"$log" 2>&1 &
      second=$!
      # A start that does not wait for the quit hands over and ends within this.
      poll 75 ended "$second" || true
      kill -CONT $quitter ;;
    start-first)
      "$brindo" >>"$log" 2>&1 &
      second=$!
      sleep 0.2
      "$brindo" --quit >>"$log" 2>&1 &
      quitter=$! ;;
  esac
  # The second start opens the database as soon as the first has ended: the log is its own.
  ended_ok
  [ -z "$stopped" ] || kill -KILL $stopped 2>/dev/null || true
  wait $quitter || { echo "$1: the quitting start failed"; return 1; }
  quitter=""
  if ! kill -0 "$second" 2>/dev/null; then
    local status=0
    wait $second || status=$?
    second=""
    if [ "$1" = start-first ] && [ $status = 0 ]; then
      start_brindo
      [ -n "$(mapped_window Brindo)" ] || { echo "no main window after a restart"; return 1; }
      return
    fi
    echo "$1 ${2:-}: the start ended with status $status and nothing shown"; return 1
  fi
  # The program that quit has ended: a main window now is the new one's.
  [ -n "$(mapped_window Brindo)" ] || { echo "$1 ${2:-}: the start opened no window"; return 1; }
  pid=$second
  second=""
}

# One round of each, and the held quit also with the quit slow: on two busy cores each round
# takes a minute or two.
for order in quit-first quit-held start-first; do round $order; done
round quit-held slow
timeout 90 "$brindo" --quit || { echo "the last quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app restart: 1 passed, 0 failed"
