#!/usr/bin/env bash
# page_shots.sh BRINDO BRINDO_CMD SCREENSHOT_DIR: run under run_under_xvfb.sh. Fills a fresh
# database with a dozen tasks, opens it in the real program (light, then dark) and saves the
# main window as page-main-light.png and page-main-dark.png, and the quick-capture window with its
# hint as page-capture-hint.png and with typed text as page-capture-window.png.
set -euo pipefail
brindo="$1" cmd="$2" shots="$3"
mkdir -p "$shots"
db="$XDG_RUNTIME_DIR/shots.db"
today="$(date +%F)"
tomorrow="$(date -d tomorrow +%F)"
yesterday="$(date -d yesterday +%F)"

coproc TOOL { "$cmd" --db "$db"; }
# Sends one command line; the reply's id (or "") is left in $id.
send() {
  printf '%s\n' "$1" >&"${TOOL[1]}"
  IFS= read -r reply <&"${TOOL[0]}"
  id=$(sed -n 's/^{"ok":"\([^"]*\)"}$/\1/p' <<<"$reply")
}
capture() {
  local placement="${2:-}"
  [ -n "$placement" ] || placement='{}'
  send '{"cmd":"capture","args":{"title":"'"$1"'","placement":'"$placement"'}}'
}
edit() { send '{"cmd":"update_task","args":{"id":"'"$1"'","changes":'"$2"'}}'; }

send '{"cmd":"create_area","args":{"title":"Home"}}'; area=$id
send '{"cmd":"create_project","args":{"title":"Kitchen painted"}}'; project=$id
send '{"cmd":"update_project","args":{"id":"'"$project"'","changes":{"area_id":"'"$area"'"}}}'
send '{"cmd":"create_context","args":{"name":"calls"}}'; calls=$id
capture "Buy paint samples at the hardware store" '{"project_id":"'"$project"'"}'
capture "Tape the window frames" '{"project_id":"'"$project"'"}'
capture "Call the dentist to book a cleaning" '{"list":"next"}'; dentist=$id
send '{"cmd":"set_context","args":{"taskId":"'"$dentist"'","contextId":"'"$calls"'","on":true}}'
edit "$dentist" '{"important":true,"due":"'"$today"'"}'
capture "Renew passport" '{"list":"next"}'; edit "$id" '{"due":"'"$yesterday"'","urgent":true}'
capture "Send the tax forms" '{"list":"next"}'; edit "$id" '{"due":"'"$tomorrow"'","notes":"Both pages"}'
capture "Landlord: signed lease" '{"list":"waiting"}'; edit "$id" '{"waiting_for":"Landlord"}'
capture "Plan the weekend hike" '{"my_day":"'"$today"'"}'
capture "Water the plants" '{"my_day":"'"$today"'"}'; plants=$id
send '{"cmd":"add_step","args":{"taskId":"'"$plants"'","title":"Balcony"}}'
edit "$plants" '{"recurrence":{"kind":"daily","interval":1}}'
capture "Learn Spanish" '{"list":"someday"}'
capture "Idea: a shelf for the hallway"
capture "Reply to Maria about the conference"
capture "Look up train times to the coast"
eval "exec ${TOOL[1]}>&-"
wait "$TOOL_PID"

# Starts the program on the database with the main window on Today; leaves its pid in $pid.
start() {
  env "$@" BRINDO_DB="$db" "$brindo" >"$XDG_RUNTIME_DIR/brindo.log" 2>&1 &
  pid=$!
}
# The id of the first mapped window titled $1, waiting up to $2 fifths of a second (450).
window_of() {
  for _ in $(seq "${2:-450}"); do
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 && return
    sleep 0.2
  done
}
# Waits (up to 90 s) until the screen shows a drawn page, not a plain window: more than 100
# colours on the screen.
wait_drawn() {
  for _ in $(seq 90); do
    import -window root "$XDG_RUNTIME_DIR/probe.png"
    [ "$(/usr/bin/convert "$XDG_RUNTIME_DIR/probe.png" -format %k info:)" -gt 100 ] && return
    sleep 1
  done
  echo "the page did not draw"; cat "$XDG_RUNTIME_DIR/brindo.log"; exit 1
}
# Waits (up to 60 s) until window $1 shows its drawn page (more than 10 colours in it), so that
# what is typed next reaches the page: a window maps before its web view draws.
wait_window_drawn() {
  for _ in $(seq 60); do
    eval "$(xdotool getwindowgeometry --shell "$1")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$XDG_RUNTIME_DIR/probe.png"
    [ "$(/usr/bin/convert "$XDG_RUNTIME_DIR/probe.png" -format %k info:)" -gt 10 ] && return
    sleep 1
  done
  echo "the capture window did not draw"; cat "$XDG_RUNTIME_DIR/brindo.log"; exit 1
}
# Waits (up to 30 s) until the screen has not changed for two seconds: the page's first reads
# can take a while after it draws, more so under the sanitizers on a busy machine.
wait_settled() {
  local last="" same=0 now
  for _ in $(seq 30); do
    import -window root "$XDG_RUNTIME_DIR/probe.png"
    now=$(md5sum <"$XDG_RUNTIME_DIR/probe.png")
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && return
    else
      same=0
    fi
    last=$now
    sleep 1
  done
}
stop() {
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  cp "$XDG_RUNTIME_DIR/brindo.log" "$shots/page-shots-brindo.log" 2>/dev/null || true
}
trap stop EXIT

start GTK_THEME=Adwaita
main="$(window_of Brindo)"
[ -n "$main" ] || { echo "no Brindo window"; cat "$XDG_RUNTIME_DIR/brindo.log"; exit 1; }
wait_drawn
wait_settled
xdotool mousemove --window "$main" 120 150 click 1  # Today in the sidebar
sleep 1
wait_settled
import -window root "$shots/page-main-light.png"
# The shortcut is bound a moment after the window shows: press it again while nothing maps.
capture_window=""
for _ in 1 2 3 4 5 6; do
  xdotool key ctrl+alt+space
  capture_window="$(window_of Capture 75)"
  [ -n "$capture_window" ] && break
done
[ -n "$capture_window" ] || { echo "no capture window"; exit 1; }
wait_window_drawn "$capture_window"
wait_settled
eval "$(xdotool getwindowgeometry --shell "$capture_window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/page-capture-hint.png"
xdotool type --delay 20 "Pick up the dry cleaning"
wait_settled
eval "$(xdotool getwindowgeometry --shell "$capture_window")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/page-capture-window.png"
stop

start GTK_THEME=Adwaita:dark
main="$(window_of Brindo)"
[ -n "$main" ] || { echo "no Brindo window (dark)"; exit 1; }
wait_drawn
wait_settled
import -window root "$shots/page-main-dark.png"
echo "page shots: 1 passed, 0 failed"
