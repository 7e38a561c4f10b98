#!/usr/bin/env bash
# app_clicks.sh BRINDO [SHOTS]: run under run_under_xvfb.sh, with or without --wm. A click made
# at once after the main window's web process died, and what is typed after it, reach the page
# that comes back, in the order made, with two busy loops keeping the CPU loaded. In a list: the
# Inbox holds "Alpha"; the web process is killed and at once its title is clicked, " after death"
# typed and Enter pressed: the editor opens on the page that comes back and the title is stored as
# "Alpha after death". Twice (the second time " again"), the editor closed in between. Then on
# Home: the web process is killed and at once a card clicked: its view opens.
set -euo pipefail
brindo="$1"
shots="${2:-$XDG_RUNTIME_DIR}"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
export BRINDO_TRACE_KEYS=1 # printed on a failure
killer() { /usr/bin/python3 "$here/web_process_killer.py" "$@"; }
titles() { query "SELECT title FROM tasks WHERE deleted = 0 ORDER BY rowid"; }
mkdir -p "$shots"
suffix=""
[ "${BRINDO_TEST_WM:-0}" = 1 ] && suffix="-wm"

# On a failure the display as it stood is kept (clicks-failed*.png): where the click landed.
trap 'status=$?; [ $status = 0 ] || import -window root "$shots/clicks-failed$suffix.png" || true
  stop_loops; kill $pid 2>/dev/null || true; [ $status = 0 ] || { titles || true; cat "$log"; }' EXIT
open_main
inbox_task "Alpha"
start_loops 2

# Kills the web process, and at once clicks the first row's title and types $1 and Enter; the
# title must then be stored as $2.
click_after_death() {
  drawn_screenshot "$XDG_RUNTIME_DIR/list.png" "$main" 300x30+280+150
  killer "$pid" 0 >/dev/null
  xdotool mousemove --window "$main" 375 166 click 1
  xdotool type --delay 40 "$1"
  xdotool key Return
  wait_until "the title typed after the click stored as '$2'" has_task "$2"
}
click_after_death " after death" "Alpha after death"
import -window "$main" "$shots/clicks-after-death$suffix.png"
xdotool key Escape
click_after_death " again" "Alpha after death again"
import -window "$main" "$shots/clicks-again$suffix.png"

# Home (its button in the list's header): the web process killed, and at once Home's Waiting For
# card clicked: the page that comes back to Home opens Waiting For, the card under the pointer
# when it was pressed (the view kept for the next page names it).
xdotool key Escape
xdotool mousemove --window "$main" 1148 34 click 1
drawn_screenshot "$XDG_RUNTIME_DIR/home.png" "$main" 400x90+500+230
sleep 2
killer "$pid" 0 >/dev/null
xdotool mousemove --window "$main" 605 273 click 1
wait_until "Waiting For opened by the click on its card" page_kept '"kind":"waiting"'
import -window "$main" "$shots/clicks-home$suffix.png"
stop_loops
[ "$(titles)" = "Alpha after death again" ] || { echo "stored titles:"; titles; exit 1; }

timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app clicks: 1 passed, 0 failed"
