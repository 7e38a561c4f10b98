#!/usr/bin/env bash
# app_typed.sh BRINDO: run under run_under_xvfb.sh, with or without --wm. What a person types into
# the real program's main window is kept until it is stored, as xdotool types it:
# - Ctrl+N, "before kill" typed into the capture box, the web process killed, " after kill" and
#   Enter typed at once: one task "before kill after kill" is stored, nothing lost, nothing twice;
# - " half" typed at the end of a task's title in its editor, the field not left, and
#   `brindo --quit` a moment later: the title is stored with " half";
# - the same ended by SIGTERM 0.3 s after the last key: stored then, or at the next start;
# - the same, then the program killed (SIGKILL): the next start offers the typed title back in
#   the editor, and quitting it stores the title;
# - on Home, where the next start opens: its capture box across a kill mid-typing: the thought
#   stored once, whole.
set -euo pipefail
brindo="$1"
source "$(dirname "$0")/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
export BRINDO_TRACE_KEYS=1
killer() { /usr/bin/python3 "$here/web_process_killer.py" "$@"; }
titles() { query "SELECT title FROM tasks WHERE deleted = 0 ORDER BY title"; }
# Once the page holds no capture of the thought $1 on its way (every capture of it answered),
# exactly one task has it as its title: a capture sent again by a page loaded after a death
# (the shell hands it the Enter the dead page took) stored nothing twice.
once_answered() {
  wait_until "the page had the answer to the capture of '$1'" not page_kept "$1"
  has_task "$1" || { echo "'$1' is not stored exactly once:"; titles; exit 1; }
}
not() { ! "$@"; }

trap 'status=$?; kill $pid 2>/dev/null || true; [ $status = 0 ] || { titles || true; cat "$log"; }' EXIT
open_main
# The Inbox, in the sidebar.
xdotool mousemove --window "$main" 70 110 click 1
xdotool key ctrl+n
xdotool type --delay 12 "before kill"
wait_until "the page kept the text typed into the capture box" page_kept "before kill"
killer "$pid" 0 >/dev/null
xdotool type --delay 12 " after kill"
xdotool key Return
wait_until "the capture box's thought stored whole" has_task "before kill after kill"
once_answered "before kill after kill"

# Opens the Inbox and the editor of its one task by a click on its title, and types $1 at the
# end of the title without leaving the field.
type_into_title() {
  xdotool mousemove --window "$main" 70 110 click 1
  xdotool mousemove --window "$main" 375 166 click 1
  # The editor opens a moment after the click: what is typed goes to its title once its buttons
  # show below it.
  drawn_screenshot "$XDG_RUNTIME_DIR/editor.png" "$main" 300x30+280+258
  xdotool key End
  xdotool type --delay 12 "$1"
}
type_into_title " half"
# A person asks to quit a moment after the last key.
sleep 0.3
timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
[ "$(titles)" = "before kill after kill half" ] ||
  { echo "after the quit the stored titles are:"; titles; exit 1; }

# The same ended by SIGTERM (a logout): the title is stored as the program ends, or, where its
# page could not store it in time, the next start offers it back in the editor, where a quit
# stores it. Never dropped.
# Starts the program, whose page comes back with the editor (its buttons below the title), and
# quits it, which stores the title offered back there; $1 names the picture.
editor_back_and_quit() {
  start_brindo
  main="$(mapped_window Brindo)"
  [ -n "$main" ] || { echo "no main window for $1"; exit 1; }
  drawn_screenshot "$XDG_RUNTIME_DIR/$1.png" "$main" 300x30+280+258
  timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
  ended_cleanly
}
open_main
type_into_title " term"
sleep 0.3
kill -TERM "$pid"
ended_cleanly
if [ "$(titles)" != "before kill after kill half term" ]; then
  echo "the title was not stored at SIGTERM; the next start offers it back"
  editor_back_and_quit after-term
fi
[ "$(titles)" = "before kill after kill half term" ] ||
  { echo "after SIGTERM the stored titles are:"; titles; exit 1; }

# The same, then the program killed: its next start offers the typed title back in the editor,
# where a quit stores it.
open_main
type_into_title " twice"
wait_until "the page kept the title typed into the editor" page_kept "half term twice"
kill -KILL $(ps -o pid= --ppid "$pid")
{ wait "$pid"; } 2>/dev/null || true
editor_back_and_quit after-kill
[ "$(titles)" = "before kill after kill half term twice" ] ||
  { echo "after the kill the stored titles are:"; titles; exit 1; }

# Home's capture box, where the program opens: Ctrl+N, the web process killed mid-typing, the
# rest typed once the program has seen it end (a key typed in the very moment of the end can
# still be lost: the page may have taken it and died before keeping it).
start_brindo
main="$(mapped_window Brindo)"
[ -n "$main" ] || { echo "no main window for Home"; exit 1; }
drawn_screenshot "$XDG_RUNTIME_DIR/home.png" "$main" 800x300+340+130
focus_main "$main"
xdotool key ctrl+n
xdotool type --delay 12 "home before"
wait_until "the page kept the text typed into Home's capture box" page_kept "home before"
ends() { grep -c "main window crashed" "$log" || true; }
more_ends_than() { [ "$(ends)" -gt "$1" ]; }
ends_seen=$(ends)
killer "$pid" 0 >/dev/null
wait_until "the program saw its web process end" more_ends_than "$ends_seen"
xdotool type --delay 12 " home after"
xdotool key Return
wait_until "Home's capture box's thought stored whole" has_task "home before home after"
once_answered "home before home after"
drawn_screenshot "$XDG_RUNTIME_DIR/home-after.png" "$main" 800x300+340+130
timeout 90 "$brindo" --quit || { echo "the quitting start failed"; exit 1; }
ended_cleanly
trap - EXIT
expected="before kill after kill half term twice"$'\n'"home before home after"
[ "$(titles)" = "$expected" ] || { echo "after Home the stored titles are:"; titles; exit 1; }
echo "app typed: 1 passed, 0 failed"
