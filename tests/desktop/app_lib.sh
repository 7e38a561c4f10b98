# Helpers of the app tests (sourced; run under run_under_xvfb.sh): the real program in the
# test's session, its windows seen from outside, its database read back.

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
data="$XDG_DATA_HOME/com.mirel.brindo"
probe() { /usr/bin/python3 "$here/session_probe.py" "$@"; }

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

# Closes the mapped window $2 titled $1 as a person does under the window manager (Alt+F4 on the
# active window) and waits up to 90 s for it to be hidden. On a heavily loaded machine a key
# pressed just as the window became active has been seen to go nowhere, so while the window
# still shows after 10 s it is activated and closed again.
close_until_hidden() {
  for _ in $(seq 9); do
    xdotool windowactivate --sync "$2" 2>/dev/null || true
    not_mapped "$1" && return
    xdotool key alt+F4
    poll 50 not_mapped "$1" && return
  done
  echo "timed out: closing $1 hid it"; return 1
}

# Runs the command (its output dropped) every 0.2 s until it succeeds, at most $1 times; fails
# when it never did.
poll() {
  local tries=$1; shift
  for _ in $(seq "$tries"); do
    "$@" >/dev/null 2>&1 && return
    sleep 0.2
  done
  return 1
}

# Waits up to 90 s until the command succeeds; fails with $1 as the reason otherwise.
wait_until() {
  local why=$1; shift
  poll 450 "$@" && return
  echo "timed out: $why"; return 1
}

# Whether no window with this exact title is mapped now.
not_mapped() { [ -z "$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)" ]; }

# Whether window $1 has the keyboard focus.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# Gives the main window $1 the keyboard focus as a person would: a click on its title bar under
# the window manager (BRINDO_TEST_WM=1), the X focus set without one.
focus_main() {
  if [ "${BRINDO_TEST_WM:-0}" = 1 ]; then xdotool windowactivate --sync "$1"; else xdotool windowfocus --sync "$1"; fi
  wait_until "the main window has the keyboard focus" has_focus "$1"
}

# Starts the program ($@: its arguments) and waits until its main window is drawn and has the
# keyboard focus; sets $pid and $main.
open_main() {
  start_brindo "$@"
  main="$(mapped_window Brindo)"
  [ -n "$main" ] || { echo "no main window"; return 1; }
  drawn_screenshot "$XDG_RUNTIME_DIR/main.png" "$main" 800x300+340+130
  focus_main "$main"
}

# Whether a notification went out whose "summary|body" matches the pattern $1.
notified() { probe notified | grep -q -- "$1"; }

# Runs one query on the program's database (read only) and prints the rows.
query() {
  /usr/bin/python3 -c 'import sqlite3, sys
con = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
for row in con.execute(sys.argv[2]): print("|".join(map(str, row)))' "$data/brindo.db" "$1"
}

# Whether an open Inbox task has exactly the title $1.
has_task() {
  [ "$(query "SELECT count(*) FROM tasks WHERE deleted = 0 AND title = '$1'")" = 1 ]
}

# Starts the program in the background ($brindo, its output in $log); sets $pid.
start_brindo() {
  "$brindo" "$@" >>"$log" 2>&1 &
  pid=$!
}

# Presses the capture shortcut until the capture window maps (the shortcut is bound a moment
# after the main window shows); prints the window's id.
capture_window() {
  local id=""
  for _ in 1 2 3 4 5 6; do
    xdotool key ctrl+alt+space
    id="$(mapped_window Capture 150)"
    [ -n "$id" ] && break
  done
  [ -n "$id" ] || { echo "the shortcut showed no capture window" >&2; cat "$log" >&2; return 1; }
  echo "$id"
}

# Waits for the program to end; fails unless it ended with status 0.
ended_ok() {
  local status=0
  wait "$pid" || status=$?
  [ "$status" = 0 ] || { echo "the program ended with status $status"; cat "$log"; return 1; }
}

# Like ended_ok, and fails unless the program left its database whole: no write-ahead log
# beside it (or an empty one), everything in the file itself. Only where no other start waits:
# one waiting for the quit opens the database the moment the program ends.
ended_cleanly() {
  ended_ok || return 1
  if [ -s "$data/brindo.db-wal" ]; then echo "the write-ahead log was left behind"; return 1; fi
}

# Fails when anything the program made is open to other users.
owner_only() {
  local open
  open="$(find "$data" "$XDG_CACHE_HOME/com.mirel.brindo" ! -type l -perm /077 2>/dev/null)"
  [ -z "$open" ] || { echo "open to others:"$'\n'"$open"; return 1; }
}

# The process ids of the WebKit web processes below process $1.
web_processes() {
  /usr/bin/python3 - "$here" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from web_process_killer import web_processes
print(' '.join(map(str, web_processes(int(sys.argv[2])))))
PY
}

# Whether the page's local storage (a SQLite file, values in UTF-16) holds the text $1: what the
# page kept has reached the disk.
page_kept() {
  /usr/bin/python3 - "$XDG_DATA_HOME" "$1" <<'PY'
import glob, sqlite3, sys
for path in glob.glob(sys.argv[1] + '/**/*.localstorage', recursive=True):
    con = sqlite3.connect('file:' + path + '?mode=ro', uri=True)
    for (value,) in con.execute('SELECT value FROM ItemTable'):
        if sys.argv[2] in bytes(value).decode('utf-16-le', 'replace'):
            sys.exit(0)
sys.exit(1)
PY
}

# Starts $1 busy loops on the CPU (a loaded machine); stop_loops ends them.
loops=()
start_loops() {
  for _ in $(seq "$1"); do
    bash -c 'while :; do :; done' &
    loops+=($!)
  done
}
stop_loops() { for loop in "${loops[@]}"; do kill "$loop" 2>/dev/null || true; done; }

# Opens the Inbox in the main window $main and stores a task titled $1 through its capture box,
# which it then leaves.
inbox_task() {
  xdotool mousemove --window "$main" 70 110 click 1
  xdotool key ctrl+n
  xdotool type --delay 12 "$1"$'\r'
  wait_until "the task '$1' is stored" has_task "$1"
  xdotool key Escape
}
