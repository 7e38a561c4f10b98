#!/usr/bin/env bash
# app_menus.sh BRINDO: run under run_under_xvfb.sh --wm, with --tray (a tray host on the bus) or
# without (GNOME as it comes). With a host the tray icon registers and its menu's items work;
# without one the launcher entry's actions do the same. Either way closing the main window
# hides it with a hint that names where to quit from, and Quit ends the program with status 0
# and its database whole, a task captured just before it included.
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
tray="${BRINDO_TEST_TRAY:-0}"
entry="$XDG_DATA_HOME/applications/com.mirel.brindo.desktop"

# Nothing runs: a quitting start ends at once, without a window or a database.
timeout 90 "$brindo" --quit >>"$log" 2>&1 || { echo "a quitting start with nothing to quit failed"; exit 1; }
[ ! -e "$data/brindo.db" ] || { echo "a quitting start opened the database"; exit 1; }

start_brindo
trap 'kill $pid 2>/dev/null || true' EXIT
window="$(mapped_window Brindo)"
[ -n "$window" ] || { echo "no Brindo window"; cat "$log"; exit 1; }

close_until_hidden Brindo "$window"
if [ "$tray" = 1 ]; then
  items="$(probe tray-item)"
  [ "$items" = $'brindo-main\nBrindo\nActive' ] || { echo "tray item: $items"; exit 1; }
  wait_until "the tray's hint" notified "^Brindo is still running|.*from the system tray"
  probe tray-click "Open Brindo"
else
  wait_until "the launcher's hint" notified "^Brindo is still running|.*right-click Brindo among your applications and choose Quit Brindo"
  grep -q "^Actions=capture;quit;$" "$entry" || { echo "launcher entry:"; cat "$entry"; exit 1; }
  probe launch-action "$entry" capture
  capture="$(mapped_window Capture)"
  [ -n "$capture" ] || { echo "the launcher's Quick capture showed no capture window"; exit 1; }
  drawn_screenshot "$XDG_RUNTIME_DIR/capture.png" "$capture"
  xdotool type --delay 20 "from the launcher"
  xdotool key Return
  wait_until "the launcher's capture stored its task" has_task "from the launcher"
  timeout 90 "$brindo" >>"$log" 2>&1
fi
[ -n "$(mapped_window Brindo)" ] || { echo "the main window did not come back"; exit 1; }

# A capture just before Quit is in the database file afterwards.
capture="$(capture_window)"
drawn_screenshot "$XDG_RUNTIME_DIR/capture.png" "$capture"
xdotool type --delay 20 "just before quitting"
xdotool key Return
wait_until "the capture stored its task" has_task "just before quitting"
wait_until "the capture window hid" not_mapped Capture
if [ "$tray" = 1 ]; then
  probe tray-click "Quit Brindo"
else
  probe launch-action "$entry" quit
fi
ended_cleanly
trap - EXIT
has_task "just before quitting" || { echo "the task is not in the database file"; exit 1; }
owner_only
echo "app menus: 1 passed, 0 failed"
