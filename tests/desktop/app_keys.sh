#!/usr/bin/env bash
# app_keys.sh BRINDO: run under run_under_xvfb.sh, with or without --wm. What a person types into
# the real program's windows while their page loads or comes back reaches it, as xdotool types
# it:
# - a burst typed ahead into a cold `brindo --capture` ("early one", Enter, "early two", Enter)
#   stores both thoughts: the window stays while keys for it are on their way;
# - three times, the web process killed and a thought typed into the capture window at once:
#   each is stored whole, its first key included; and two thoughts typed so are both stored;
# - without a window manager: keys typed into the main window while its page comes back and the
#   window has not the focus are not typed into it later, when it gets the focus;
# - a start while the program is quitting slowly (its web process stopped) does not hand over to
#   it: the new program opens its own window once the old one has ended.
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
wm="${BRINDO_TEST_WM:-0}"
export BRINDO_TRACE_KEYS=1
task_count() { query "SELECT count(*) FROM tasks WHERE deleted = 0 AND title = '$1'"; }
# Whether the key hold's trace, after line $1 of the log, says the main window's page loaded
# and then had every held key given to it.
keys_given_since() {
  tail -n +"$(($1 + 1))" "$log" |
    awk '/^keys: [0-9]+ main page loaded/ { loaded = 1 } loaded && /^keys: [0-9]+ main all given/ { found = 1 } END { exit !found }'
}

start_brindo --capture
trap 'status=$?; kill $pid 2>/dev/null || true; [ $status = 0 ] || cat "$log"' EXIT
capture="$(mapped_window Capture)"
[ -n "$capture" ] || { echo "no capture window"; exit 1; }
wait_until "the capture window has the keyboard focus" has_focus "$capture"
# One burst, as a person types it: no pause between the thoughts but the keys' own (xdotool
# types a carriage return as the Return key).
xdotool type --delay 12 $'early one\rearly two\r'
wait_until "the first thought of the burst stored" has_task "early one"
wait_until "the second thought of the burst stored" has_task "early two"
wait_until "the capture window hid after the last Enter" not_mapped Capture

timeout 90 "$brindo" || { echo "second start failed"; exit 1; }
main="$(mapped_window Brindo)"
[ -n "$main" ] || { echo "no main window"; exit 1; }
# The web process killed and the keys typed at once: the first ones reach the window before the
# program learns of the death.
for round in 1 2 3; do
  capture="$(capture_window)"
  wait_until "the capture window has the keyboard focus" has_focus "$capture"
  kill -KILL $(web_processes "$pid")
  xdotool type --delay 12 "cap after kill $round"
  xdotool key Return
  wait_until "round $round: the thought typed after the kill stored whole" \
    has_task "cap after kill $round"
  wait_until "the capture window hid after Enter" not_mapped Capture
done
capture="$(capture_window)"
wait_until "the capture window has the keyboard focus" has_focus "$capture"
kill -KILL $(web_processes "$pid")
xdotool type --delay 12 $'burst one\rburst two\r'
wait_until "the first thought of the burst after the kill stored" has_task "burst one"
wait_until "the second thought of the burst after the kill stored" has_task "burst two"
wait_until "the capture window hid after the last Enter" not_mapped Capture

if [ "$wm" = 0 ]; then
  # Keys typed into the main window while its page comes back and its window has not the focus
  # (the X focus on the root window sends them to the window under the pointer): the hold gives
  # them to the page once it says it can take them or at the hold's bound. Whatever became of
  # them then is what they stay when the window gets the focus later.
  xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id/ { print $4 }')"
  xdotool mousemove --window "$main" 600 400
  mark="$(wc -l <"$log")"
  kill -KILL $(web_processes "$pid")
  xdotool key ctrl+n
  xdotool type --delay 12 "stale keys"
  xdotool key Return
  # Their fate is settled once the page is back and the hold has given them all to it (as the
  # page asked or at the hold's bound; on a busy machine the page takes them one by one over
  # seconds, 9 s once at load 35), and the count has then stayed the same for 5 s (3 minutes at
  # most): what the page did with the last of them, the Return, has reached the database.
  wait_until "the page back and the held keys given to it" keys_given_since "$mark"
  before="$(task_count "stale keys")"
  for _ in $(seq 36); do
    sleep 5
    now="$(task_count "stale keys")"
    [ "$now" = "$before" ] && break
    before=$now
  done
  xdotool windowfocus --sync "$main"
  xdotool click 1
  sleep 5
  [ "$(task_count "stale keys")" = "$before" ] ||
    { echo "keys typed 15 s before reached the page when its window got the focus"; exit 1; }
fi

# The quit waits for a page that cannot answer (its web process stopped); a start meanwhile gets
# a window of its own.
web="$(web_processes "$pid")"
[ -n "$web" ] || { echo "no web process"; exit 1; }
kill -STOP $web
trap 'status=$?; kill -KILL $web 2>/dev/null || true; kill $pid ${second:-} 2>/dev/null || true;
  [ $status = 0 ] || cat "$log"' EXIT
# The quitting start ends once the program has taken the quit (on a busy machine it may take
# longer than the 0.3 s a person leaves before starting again).
timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
"$brindo" >>"$log" 2>&1 &
second=$!
# The second start opens the database as soon as the first has ended: the log is its own.
ended_ok
kill -KILL $web 2>/dev/null || true
# The program that quit has ended: a main window now is the new one's.
kill -0 "$second" || { echo "the start during the quit ended: $(wait $second; echo $?)"; exit 1; }
[ -n "$(mapped_window Brindo)" ] || { echo "the start during the quit opened no window"; exit 1; }
pid=$second
timeout 90 "$brindo" --quit || { echo "the last quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app keys: 1 passed, 0 failed"
