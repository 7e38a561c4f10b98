#!/usr/bin/env bash
# app_order.sh BRINDO: run under run_under_xvfb.sh, with or without --wm. What a person clicks
# and types into the real program's main window reaches its page in the order made, and every
# key typed before a death of its web process ends in its box once, as xdotool types it:
# - six rounds in the Inbox of: a click on an empty part of the list, 0.6 s, a click into the
#   capture box, 0.1 s, "thought K" typed at 50 ms a key, Enter, 1 s; then the same six at
#   machine speed (no pauses, 2 ms a key): every thought stored whole, once, in order;
# - a burst: Ctrl+N, "Call the bank" Enter, 0.7 s, "Buy stamps" Enter, 0.7 s, "Plan the trip"
#   Enter and at once clicks on the sidebar: the three stored, in order; the same at machine
#   speed;
# - the list's capture box: "before kill" typed at 60 ms a key, the web process killed 0.1 s
#   after the last key, " after kill" and Enter typed at once;
# - Home's capture box: the web process killed while "home before" is being typed, then
#   " home after" and Enter: each thought stored whole, once.
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
export BRINDO_TRACE_KEYS=1 # printed on a failure
killer() { /usr/bin/python3 "$here/web_process_killer.py" "$@"; }
titles() { query "SELECT title FROM tasks WHERE deleted = 0 ORDER BY rowid"; }
task_total() { query "SELECT count(*) FROM tasks WHERE deleted = 0"; }
at_least() { [ "$(task_total)" -ge "$1" ]; }
# Waits until $1 tasks are stored (or 30 s at most, a thought joined to another never comes),
# and a little longer for one stored twice; then the titles stored must be exactly "$2" (one a
# line, in the order stored).
stored_exactly() {
  poll 150 at_least "$1" || true
  sleep 1
  [ "$(titles)" = "$2" ] || { echo "expected:"; echo "$2"; echo "stored:"; titles; exit 1; }
}
# The points clicked in the window: the sidebar's Inbox and Today, an empty part of the list
# (below its rows), the list's capture box, Home's button.
inbox=(70 110) today=(70 140) empty=(700 785) box=(700 113) home=(1148 34)
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }

trap 'status=$?; kill $pid 2>/dev/null || true; [ $status = 0 ] || { titles || true; cat "$log"; }' EXIT
open_main
click "${inbox[@]}"
drawn_screenshot "$XDG_RUNTIME_DIR/inbox.png" "$main" 600x40+300+95

expected=""
for k in 1 2 3 4 5 6; do
  click "${empty[@]}"
  sleep 0.6
  click "${box[@]}"
  sleep 0.1
  xdotool type --delay 50 "thought $k"
  xdotool key Return
  sleep 1
  expected+="${expected:+$'\n'}thought $k"
done
stored_exactly 6 "$expected"

# The same in one go each, at machine speed.
for k in 1 2 3 4 5 6; do
  xdotool mousemove --window "$main" "${empty[@]}" click 1 mousemove --window "$main" "${box[@]}" \
    click 1 type --delay 2 "fast $k"$'\r'
  expected+=$'\n'"fast $k"
done
stored_exactly 12 "$expected"

xdotool key ctrl+n
xdotool type --delay 50 $'Call the bank\r'
sleep 0.7
xdotool type --delay 50 $'Buy stamps\r'
sleep 0.7
xdotool type --delay 50 $'Plan the trip\r'
click "${today[@]}"
click "${inbox[@]}"
expected+=$'\n'"Call the bank"$'\n'"Buy stamps"$'\n'"Plan the trip"
stored_exactly 15 "$expected"
# The same burst at machine speed, in one go.
xdotool key ctrl+n type --delay 2 $'Call the vet\rBuy bread\rPlan the week\r'
xdotool mousemove --window "$main" "${today[@]}" click 1 mousemove --window "$main" "${inbox[@]}" click 1
expected+=$'\n'"Call the vet"$'\n'"Buy bread"$'\n'"Plan the week"
stored_exactly 18 "$expected"

# The list's box: the web process killed 0.1 s after the last key.
ends() { grep -c "main window crashed" "$log" || true; }
more_ends_than() { [ "$(ends)" -gt "$1" ]; }
click "${box[@]}"
xdotool type --delay 60 "before kill"
sleep 0.1
killer "$pid" 0 >/dev/null
xdotool type --delay 50 $' after kill\r'
expected+=$'\n'"before kill after kill"
stored_exactly 19 "$expected"

# Home's box: the web process killed mid-typing.
click "${home[@]}"
drawn_screenshot "$XDG_RUNTIME_DIR/home.png" "$main" 800x300+340+130
xdotool key ctrl+n
ends_seen=$(ends)
xdotool type --delay 60 "home before" &
typing=$!
sleep 0.35
killer "$pid" 0 >/dev/null
wait "$typing"
wait_until "the program saw its web process end" more_ends_than "$ends_seen"
xdotool type --delay 50 $' home after\r'
expected+=$'\n'"home before home after"
stored_exactly 20 "$expected"

timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app order: 1 passed, 0 failed"
