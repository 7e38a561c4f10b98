#!/usr/bin/env bash
# app_smoke.sh BRINDO SCREENSHOT_DIR: run under run_under_xvfb.sh, with or without --wm. Starts
# the real program on a fresh data folder and checks, as a person meets them: the main window
# (titled "Brindo", 1200x800); a second start hands over and ends with 0; the global shortcut
# maps the capture window; pressing it again while the window shows keeps the typed text, which
# Enter then stores; a click into another window hides the capture window and keeps its text for
# its next showing, Escape forgets it; under the window manager, closing either window hides it
# (the main one with the one-time hint) and a second start brings the main window back; "--quit"
# ends the program with its database whole; everything it made is the user's alone. Saves app-main.png and
# app-capture.png (under the window manager also app-main-wm.png, the main window with its title
# bar, and app-capture-over-main-wm.png) once each shows the drawn page.
set -euo pipefail
brindo="$1" shots="$2"
source "$(dirname "$0")/app_lib.sh"
mkdir -p "$shots"
log="$XDG_RUNTIME_DIR/brindo.log"
wm="${BRINDO_TEST_WM:-0}"
suffix=""; [ "$wm" = 1 ] && suffix="-wm"

start_brindo
trap 'kill $pid 2>/dev/null || true' EXIT
window="$(mapped_window Brindo)"
if [ -z "$window" ]; then echo "no Brindo window"; cat "$log"; exit 1; fi
geometry="$(xdotool getwindowgeometry "$window" | grep Geometry)"
[[ "$geometry" == *"1200x800"* ]] || { echo "main window: $geometry"; exit 1; }
timeout 90 "$brindo" "brindo://task/abc" || { echo "second start failed"; exit 1; }
kill -0 $pid || { echo "the first instance ended"; exit 1; }
# Home's cards, in the main pane right of the sidebar; under the window manager the window sits
# lower and further right, below its title bar.
cards=800x300+340+130
[ "$wm" = 1 ] && cards=800x300+420+190
drawn_screenshot "$shots/app-main$suffix.png" root "$cards"

capture="$(capture_window)"
drawn_screenshot "$shots/app-capture$suffix.png" "$capture"
# Under the window manager: the capture window over the main one, once it has drawn.
[ "$wm" = 1 ] && import -window root "$shots/app-capture-over-main$suffix.png"

# The shortcut again while the window shows: it stays, with the text typed so far.
xdotool type --delay 20 "half a thought"
xdotool key ctrl+alt+space
xdotool type --delay 20 " and the rest"
xdotool key Return
wait_until "the capture stored the whole text" has_task "half a thought and the rest"
wait_until "the capture window hid after Enter" not_mapped Capture

# Another window takes the focus: the capture window hides, storing nothing, and shows the text
# again at its next showing, where Enter stores it with what was added.
capture="$(capture_window)"
xdotool type --delay 20 "kept thought"
if [ "$wm" = 1 ]; then xdotool windowactivate --sync "$window"; else xdotool windowfocus --sync "$window"; fi
wait_until "the capture window hid when it lost the focus" not_mapped Capture
if has_task "kept thought"; then echo "leaving the capture window stored its text"; exit 1; fi
capture="$(capture_window)"
xdotool type --delay 20 " and more"
xdotool key Return
wait_until "the kept text stored with what was added" has_task "kept thought and more"
wait_until "the capture window hid after Enter" not_mapped Capture

# Escape hides the window and forgets the text.
capture="$(capture_window)"
xdotool type --delay 20 "cancelled thought"
xdotool key Escape
wait_until "Escape hid the capture window" not_mapped Capture
capture="$(capture_window)"
xdotool key Return
wait_until "Enter on the emptied field hid the window" not_mapped Capture
if has_task "cancelled thought"; then echo "Escape kept the text"; exit 1; fi

if [ "$wm" = 1 ]; then
  # The window manager's close (Alt+F4) on the capture window hides it, nothing more.
  capture="$(capture_window)"
  close_until_hidden Capture "$capture"
  kill -0 $pid || { echo "closing the capture window ended the program"; exit 1; }
  if notified "still running"; then echo "closing the capture window gave the hint"; exit 1; fi
  # On the main window it hides it with the hint once; a second start brings it back.
  close_until_hidden Brindo "$window"
  kill -0 $pid || { echo "closing the main window ended the program"; exit 1; }
  wait_until "the hint" notified "^Brindo is still running|"
  timeout 90 "$brindo" || { echo "second start failed"; exit 1; }
  [ -n "$(mapped_window Brindo)" ] || { echo "a second start did not bring the main window back"; exit 1; }
fi

timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
has_task "half a thought and the rest" || { echo "the task is not in the database file"; exit 1; }
owner_only
echo "app smoke: 1 passed, 0 failed"
