#!/usr/bin/env bash
# app_sent.sh BRINDO: run under run_under_xvfb.sh, with or without --wm. A thought sent with
# Enter is the backend's from then on, whatever becomes of the page: in Home's capture box and
# then in the Inbox's, Ctrl+N, "first thought" and Enter, the window's web process killed 20 ms
# (and 200 ms) after the Enter, and "second thought" and Enter typed at once. Each round stores
# two tasks, each whole and once; no thought is ever joined to another or put back into a box.
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
titles() { query "SELECT title FROM tasks WHERE deleted = 0 ORDER BY title"; }
count() { query "SELECT count(*) FROM tasks WHERE deleted = 0 AND $1"; }
# Both thoughts of round $1 are stored, each once and whole.
both_stored() { has_task "first thought $1" && has_task "second thought $1"; }

open_main
trap 'status=$?; kill $pid 2>/dev/null || true; [ $status = 0 ] || { titles || true; cat "$log"; }' EXIT
# Home's cards: drawn once the page's first reads have answered (its box comes before them).
drawn_screenshot "$XDG_RUNTIME_DIR/main.png" "$main" 900x280+260+120

round=0
for box in home inbox; do
  # The Inbox, in the sidebar (the program opens on Home).
  [ "$box" = home ] || xdotool mousemove --window "$main" 70 110 click 1
  for delay in 0.02 0.2; do
    round=$((round + 1))
    web="$(web_processes "$pid")"
    [ -n "$web" ] || { echo "round $round: no web process"; exit 1; }
    xdotool key ctrl+n
    xdotool type --delay 12 "first thought $round"
    # The box holds the whole thought before its Enter (the keys' way into the page is not what
    # this test is about).
    wait_until "round $round: the page kept the first thought typed whole" page_kept "first thought $round"
    xdotool key Return
    sleep "$delay"
    kill -KILL $web
    # At once, as a person goes on typing (a carriage return types the Return key).
    xdotool type --delay 12 $'second thought '"$round"$'\r'
    if ! poll 450 both_stored "$round"; then
      echo "round $round ($box, killed $delay s after the Enter): not both stored whole and once:"
      titles; exit 1
    fi
  done
done
# Nothing joined, cut or stored twice: the two thoughts of each round and nothing else.
[ "$(count "title LIKE '%thought%thought%'")" = 0 ] || { echo "thoughts joined:"; titles; exit 1; }
[ "$(count 1)" = $((2 * round)) ] || { echo "more than the thoughts typed:"; titles; exit 1; }
timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app sent: 1 passed, 0 failed"
