#!/usr/bin/env bash
# app_crashes.sh BRINDO SHOTS: run under run_under_xvfb.sh. The real program through the crashes
# of its web process, as a person meets them (screenshots of its window into SHOTS):
# - a cold start for a capture (`brindo --capture` with nothing running, as a desktop's own
#   shortcut starts it): the capture window shows at once, what is typed into it before its page
#   has loaded is stored whole, and the web process does not crash;
# - the main page down (its web process killed and not yet back): a thought typed into the
#   capture window meanwhile is stored once the page is back;
# - a web process that dies at its own start, five times in a row (each new one killed as soon
#   as it is seen): the program stays alive (a crash of the window's process starts it again),
#   its window comes back and its database is whole, with every task stored before.
set -euo pipefail
brindo="$1" shots="$2"
source "$(dirname "$0")/app_lib.sh"
mkdir -p "$shots"
log="$XDG_RUNTIME_DIR/brindo.log"
killer() { /usr/bin/python3 "$here/web_process_killer.py" "$@"; }
# Home's cards, right of the sidebar and below the title and capture box: drawn once the page's
# first reads have answered (the box comes before them).
main_pane=900x280+260+120
crash_lines() { grep -c "^page: the web process" "$log" || true; }
# Whether the X keyboard focus is in window $1: a window just mapped gets it a moment later, and
# keys typed before go to the window that still has it, as they would for a person.

# Which window has the X keyboard focus, each change with its time: keys go there.
focus_log="$XDG_RUNTIME_DIR/focus.log"
(
  last=""
  while :; do
    now="$(xdotool getwindowfocus getwindowname 2>/dev/null | tr '\n' ' ' || true)"
    [ "$now" = "$last" ] || echo "$(date +%T.%N | cut -c1-12) $now" >>"$focus_log"
    last="$now"
    sleep 0.05
  done
) &
focus_watch=$!
export BRINDO_TRACE_KEYS=1
start_brindo --capture
# On a failure the program's output goes with the reason, what the database holds and where
# the keyboard focus went.
failed() {
  cat "$log"
  echo "focus:"; cat "$focus_log" 2>/dev/null || true
  echo "tasks stored: $(query "SELECT group_concat(title, ' | ') FROM tasks" 2>&1 || true)"
  import -window root "$shots/crashes-failed.png" 2>/dev/null || true
}
trap 'status=$?; [ $status = 0 ] || failed; kill $pid $focus_watch 2>/dev/null || true' EXIT
capture="$(mapped_window Capture)"
[ -n "$capture" ] || { echo "no capture window"; cat "$log"; exit 1; }
wait_until "the capture window has the keyboard focus" has_focus "$capture"
echo "$(date +%T.%N | cut -c1-12) typing into $capture" >>"$focus_log"
xdotool type --delay 20 "thought at a cold start"
xdotool key Return
echo "$(date +%T.%N | cut -c1-12) typed" >>"$focus_log"
wait_until "the cold start's capture stored whole" has_task "thought at a cold start"
wait_until "the capture window hid after Enter" not_mapped Capture
# The crash came about a second after the start; the main window's page loads meanwhile.
timeout 90 "$brindo" || { echo "second start failed"; exit 1; }
window="$(mapped_window Brindo)"
drawn_screenshot "$shots/crashes-main.png" "$window"
[ "$(crash_lines)" = 0 ] || { echo "the cold start crashed its web process:"; cat "$log"; exit 1; }

# The main page goes down; the capture window takes a thought before it is back.
killer "$pid" 0
capture="$(capture_window)"
wait_until "the capture window has the keyboard focus" has_focus "$capture"
xdotool type --delay 20 "typed while the page was down"
xdotool key Return
wait_until "the thought typed while the page was down stored" has_task "typed while the page was down"
wait_until "the capture window hid after Enter" not_mapped Capture
drawn_screenshot "$shots/crashes-main-after-a-kill.png" "$(mapped_window Brindo)" "$main_pane"

# Five web processes in a row die at their start.
killer "$pid" 5
kill -0 "$pid" || { echo "the program ended:"; cat "$log"; exit 1; }
echo "restarts after a crash: $(grep -c '^brindo: the program stopped on' "$log" || true)"
window="$(mapped_window Brindo)"
[ -n "$window" ] || { echo "the main window did not come back:"; cat "$log"; exit 1; }
drawn_screenshot "$shots/crashes-main-after-five-kills.png" "$window" "$main_pane"
[ "$(query "PRAGMA integrity_check")" = ok ] || { echo "the database is damaged"; exit 1; }
has_task "thought at a cold start" && has_task "typed while the page was down" ||
  { echo "a task stored before is gone"; exit 1; }

timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
kill $focus_watch 2>/dev/null || true
trap - EXIT
echo "app crashes: 1 passed, 0 failed"
