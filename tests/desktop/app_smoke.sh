#!/usr/bin/env bash
# app_smoke.sh BRINDO SCREENSHOT_DIR: run under run_under_xvfb.sh. Starts the real program on a
# fresh data folder, checks that its main window shows up (titled "Brindo", 1200x800), that a
# second start hands over and ends with 0, and that the global shortcut maps the capture window;
# saves app-main.png and app-capture.png once each shows the drawn page.
set -euo pipefail
brindo="$1" shots="$2"
mkdir -p "$shots"
# Takes a screenshot (of window $2, default the whole display) into $1 until it shows a drawn
# page: a window the web view has not painted yet is one or two flat colours. With $3, a crop
# geometry, that part of the picture must be drawn (the main pane fills in after the sidebar).
# Waits up to 90 s.
drawn_screenshot() {
  for _ in $(seq 180); do
    import -window "${2:-root}" "$1"
    [ "$(/usr/bin/convert "$1" ${3:+-crop "$3"} -format %k info:)" -gt 16 ] && return
    sleep 0.5
  done
  echo "$1 stayed blank"; return 1
}
# The id of the first mapped window with this exact title, waiting up to $2 tenths of a second
# in steps of 0.2 s (default 90 s); "" when none.
mapped_window() {
  for _ in $(seq $(( ${2:-900} / 2 ))); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 && return
    sleep 0.2
  done
}

"$brindo" >"$XDG_RUNTIME_DIR/brindo.log" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true' EXIT
window="$(mapped_window Brindo)"
if [ -z "$window" ]; then echo "no Brindo window"; cat "$XDG_RUNTIME_DIR/brindo.log"; exit 1; fi
geometry="$(xdotool getwindowgeometry "$window" | grep Geometry)"
[[ "$geometry" == *"1200x800"* ]] || { echo "main window: $geometry"; exit 1; }
timeout 90 "$brindo" "brindo://task/abc" || { echo "second start failed"; exit 1; }
kill -0 $pid || { echo "the first instance ended"; exit 1; }
# Home's cards, in the main pane right of the sidebar.
drawn_screenshot "$shots/app-main.png" root 800x300+340+100
# The shortcut is bound a moment after the window shows: press it again while nothing maps.
capture=""
for _ in 1 2 3 4 5 6; do
  xdotool key ctrl+alt+space
  capture="$(mapped_window Capture 150)"
  [ -n "$capture" ] && break
done
[ -n "$capture" ] || { echo "the shortcut showed no capture window"; cat "$XDG_RUNTIME_DIR/brindo.log"; exit 1; }
drawn_screenshot "$shots/app-capture.png" "$capture"
echo "app smoke: 1 passed, 0 failed"
