#!/usr/bin/env bash
# app_presses.sh BRINDO SCREENSHOT_DIR: run under run_under_xvfb.sh, with or without --wm, with
# two busy loops on the CPU. Where a press acts in the real program's main window, as xdotool
# makes it, each case in rounds of its own on five fresh Inbox tasks (A to E):
# - held behind keys: A's check clicked, at once Ctrl+N and a sentence typed at 10 ms a key, and
#   B's check clicked 0.6 s after A's, while the page is held up (its web process stopped): the
#   click reaches the page behind the keys, after A's tick: A is completed, C never (the row
#   that slid under the pointer after the press); B is, or the press is refused;
# - a capture while a tick waits: A's check clicked, a click into the capture box, a thought typed
#   with Enter and a few keys more, and B's check clicked, while the page is held up: the thought
#   is stored, A completed, C is not;
# - a press that closes an editor: a task's editor open, a click into the capture box and a thought
#   typed with Enter at once: the thought is stored, the task's title unchanged.
# Saves presses-*.png: the list after each case.
set -euo pipefail
brindo="$1" shots="$2"
source "$(dirname "$0")/app_lib.sh"
mkdir -p "$shots"
log="$XDG_RUNTIME_DIR/brindo.log"
suffix=""; [ "${BRINDO_TEST_WM:-0}" = 1 ] && suffix="-wm"
export BRINDO_TRACE_KEYS=1 # printed on a failure

# The points clicked in the window: the sidebar's Inbox, the list's capture box, the check and
# the title of the list's first row, and the height of a row.
inbox=(70 110) box=(700 113) check_x=289 title_x=375 first_y=167 row_h=43
click() { xdotool mousemove --window "$main" "$1" "$2" click 1; }
check_of() { echo "$check_x $((first_y + $1 * row_h))"; }

open_tasks() { query "SELECT count(*) FROM tasks WHERE deleted = 0 AND status = 'open'"; }
status_of() { query "SELECT status FROM tasks WHERE deleted = 0 AND title = '$1'"; }
is_done() { [ "$(status_of "$1")" = done ]; }
none_open() { [ "$(open_tasks)" = 0 ]; }
count_is() { [ "$(query "SELECT count(*) FROM tasks WHERE deleted = 0")" = "$1" ]; }

busy=() web=""
trap 'status=$?; [ -z "$web" ] || kill -CONT $web 2>/dev/null || true; kill "${busy[@]}" $pid 2>/dev/null || true
  [ $status = 0 ] || { query "SELECT title, status FROM tasks" || true; cat "$log"; }' EXIT
open_main
click "${inbox[@]}"

# Ticks every open task in the Inbox, the first row's check at a time, and waits until they have
# left; then captures the five tasks "$1 A" to "$1 E" and waits until they show.
fresh_rows() {
  local total
  for _ in $(seq 60); do
    none_open && break
    click $(check_of 0)
    sleep 1.5
  done
  wait_until "the Inbox emptied" none_open
  total=$(query "SELECT count(*) FROM tasks WHERE deleted = 0")
  click "${box[@]}"
  xdotool type --delay 20 "$1 A"$'\r'"$1 B"$'\r'"$1 C"$'\r'"$1 D"$'\r'"$1 E"$'\r'
  wait_until "five tasks captured" count_is $((total + 5))
  # Off the box, so that nothing typed later goes to it unasked; the rows drawn.
  click 1000 600
  sleep 2
}

# Two busy loops keep the CPU loaded (CI may have two cores), beside the program's own processes.
for _ in 1 2; do
  (while :; do :; done) &
  busy+=($!)
done

# The program's web processes stopped, as a machine too busy to run them holds them up, while
# the presses of a round are made, and let go on after. A stopped page paints nothing, so what
# the window shows while the presses are made is the list as it stood when it was stopped.
stop_web() {
  web=$(web_processes "$pid")
  [ -n "$web" ] || { echo "no web process"; exit 1; }
  kill -STOP $web
}
go_on_web() { kill -CONT $web; web=""; }

now_ms() { date +%s%3N; }
# Sleeps until the time $1 (ms since the epoch), if it is still to come. (xdotool types every
# word after "type" as text: a press that must follow keys is a call of its own.)
sleep_until() {
  local left=$(($1 - $(now_ms)))
  ((left <= 0)) || sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"
}

# Runs a case ($1: its name; the function "$1_round" makes one round on fresh rows named after
# it) twice. After each round A is completed and C is not; B is, or the press was refused.
rounds() {
  for attempt in 1 2; do
    fresh_rows "$1$attempt"
    "$1_round" "$1$attempt"
    wait_until "A completed" is_done "$1$attempt A"
    sleep 2
    import -window "$main" "$shots/presses-$1$suffix.png"
    if is_done "$1$attempt C"; then echo "$1 round $attempt: C was completed"; exit 1; fi
  done
}

# Whether B or C of the round $1 is completed (B's press has acted, unless it was refused).
b_or_c_done() { is_done "$1 B" || is_done "$1 C"; }

# Held behind keys, with the page held up: A's check, at once Ctrl+N and a sentence at 10 ms a
# key, and B's check 0.6 s after A's, all while the page is stopped; it goes on 1 s later. The
# page has A's click first and ticks A, and B's click after the sentence's keys, when A may
# have left and C slid up under the pointer.
held_round() {
  local t0
  stop_web
  t0=$(now_ms)
  xdotool mousemove --window "$main" $(check_of 0) click 1 key ctrl+n
  xdotool type --delay 10 "held behind keys $1"
  sleep_until $((t0 + 600))
  xdotool mousemove --window "$main" $(check_of 1) click 1
  sleep 1
  go_on_web
  wait_until "the sentence typed into the box" page_kept "held behind keys $1"
  # The click goes over after the sentence's last key; a refused one completes nothing.
  poll 100 b_or_c_done "$1" || true
  click "${box[@]}"
  xdotool key ctrl+a BackSpace
}

# A capture while the tick waits, with the page held up: A's check, a click into the capture
# box, a thought and Enter, a few keys more, and B's check, all while the page is stopped; it
# goes on 1 s later. The page ticks A, has the Enter while A's tick waits, and B's click after
# the keys.
capture_round() {
  stop_web
  xdotool mousemove --window "$main" $(check_of 0) click 1 mousemove --window "$main" "${box[@]}" click 1
  xdotool type --delay 10 "thought $1"$'\r'"then $1"
  xdotool mousemove --window "$main" $(check_of 1) click 1
  sleep 1
  go_on_web
  wait_until "the thought stored" has_task "thought $1"
  wait_until "the keys after it typed into the box" page_kept "then $1"
  poll 100 b_or_c_done "$1" || true
  click "${box[@]}"
  xdotool key ctrl+a BackSpace
}

rounds held
rounds capture

fresh_rows "editor"
title_y=$first_y
click "$title_x" "$title_y"
sleep 1.5
click "${box[@]}"
xdotool type --delay 10 "typed after the editor"$'\r'
wait_until "the thought typed after the editor closed stored" has_task "typed after the editor"
has_task "editor A" || { echo "the task's title changed"; exit 1; }
import -window "$main" "$shots/presses-editor$suffix.png"

kill "${busy[@]}"
busy=()
timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
echo "app presses: 1 passed, 0 failed"
