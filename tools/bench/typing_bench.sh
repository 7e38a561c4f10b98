#!/usr/bin/env bash
# typing_bench.sh BRINDO [ROUNDS] [BUSY] [DELAY] [START]: how soon typing shows in the real
# program's window, run by hand under tests/desktop/run_under_xvfb.sh (with or without --wm), e.g.
#   tests/desktop/run_under_xvfb.sh tools/bench/typing_bench.sh build/test/src/app/brindo 6 2
# Each round opens the Inbox's one task, clicks into its notes, empties them and types a
# 120-character sentence at DELAY ms a key (default 10; xdotool), while the notes are
# screenshotted over and over; the sentence is shown once a screenshot matches the one taken a
# second after the page has kept all of it (but for the caret). Prints per round the
# milliseconds from the last key to the text shown whole ("late") and from the first key
# ("whole"), then their medians. BUSY: that many busy loops on the CPU meanwhile (default 0).
# START "click": the notes are emptied and left first, and the round begins with the click into
# them, the keys following at once (as a person clicks and types), "whole" counted from the
# click. A screenshot takes tens of milliseconds, so a figure is good to about that much:
# compare medians of several rounds, builds side by side on the same load. With BENCH_SHOTS set,
# each round's last screenshot of the notes is copied into that folder, and at the end the
# program's output (with BRINDO_TRACE_KEYS set, the input line's steps). Each round also prints
# the CPU time the program's web processes spent from the first key until the page had kept the
# sentence ("web CPU", per key): unlike the times, it hardly moves with the machine's load.
set -euo pipefail
brindo="$1"
rounds="${2:-6}"
busy="${3:-0}"
delay="${4:-10}"
start="${5:-select}"
source "$(dirname "$0")/../../tests/desktop/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"
frames="$XDG_RUNTIME_DIR/frames"
now_ms() { echo $(($(date +%s%N) / 1000000)); }
# The CPU milliseconds (user and system) the program's web processes have spent so far.
web_cpu_ms() {
  local total=0 ticks stat
  ticks=$(getconf CLK_TCK)
  for web in $(web_processes "$pid"); do
    stat=$(cat "/proc/$web/stat" 2>/dev/null) || continue
    stat="${stat##*) }"
    total=$((total + $(echo "$stat" | awk '{print $12 + $13}')))
  done
  echo $((total * 1000 / ticks))
}

trap 'touch "$frames/stop" 2>/dev/null; stop_loops; kill $pid 2>/dev/null || true' EXIT
open_main
# The server's key repeat off: on a loaded machine xdotool's release can come more than the
# repeat delay after its press, and the server then types the key again. (Once the program is
# connected: a server whose last client leaves resets its settings.)
/usr/bin/python3 -c 'import ctypes
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
display = ctypes.c_void_p(x11.XOpenDisplay(None))
x11.XAutoRepeatOff(display)
x11.XCloseDisplay(display)'
inbox_task "Benchmark task"
start_loops "$busy"

# The notes of the open editor, in the window (its first lines).
notes=860x90+300+325
lates=() wholes=() cpus=()
for round in $(seq "$rounds"); do
  rm -rf "$frames"
  mkdir -p "$frames"
  xdotool mousemove --window "$main" 375 166 click 1
  drawn_screenshot "$XDG_RUNTIME_DIR/editor.png" "$main" 300x30+280+258
  xdotool mousemove --window "$main" 350 340 click 1
  sleep 1
  xdotool key ctrl+a BackSpace
  # Leaving the notes for the field before them keeps the editor open.
  [ "$start" = click ] && xdotool key shift+Tab
  sleep 1
  sentence="Round $round of the benchmark: a sentence typed into the notes at ten milliseconds a key, to see when it shows whole."
  sentence="${sentence:0:120}"
  # Screenshots until the stop file shows, each named by the time it was begun.
  (
    while [ ! -e "$frames/stop" ]; do
      import -window "$main" -crop "$notes" "$frames/$(now_ms).png" 2>/dev/null || true
    done
  ) &
  shooter=$!
  cpu=$(web_cpu_ms)
  first=$(now_ms)
  if [ "$start" = click ]; then
    xdotool mousemove --window "$main" 350 340 click 1 type --delay "$delay" "$sentence"
  else
    xdotool type --delay "$delay" "$sentence"
  fi
  last=$(now_ms)
  # The reference: once the page has kept the whole sentence (every key reached it) and a
  # second has passed.
  kept=1
  wait_until "round $round: the page kept the whole sentence" page_kept "$sentence" || kept=0
  cpu=$(($(web_cpu_ms) - cpu))
  sleep 1
  import -window "$main" -crop "$notes" "$frames/final.png"
  [ -z "${BENCH_SHOTS:-}" ] || cp "$frames/final.png" "$BENCH_SHOTS/typing-round-$round.png"
  touch "$frames/stop"
  wait "$shooter"
  # A key lost, doubled or out of order: the round counts for nothing.
  [ "$kept" = 1 ] || { echo "round $round: the page never kept the sentence as typed"; xdotool key Escape; sleep 1; continue; }
  shown=""
  for frame in $(ls "$frames" | grep -E '^[0-9]+\.png$' | sort -n); do
    at="${frame%.png}"
    [ "$at" -ge "$first" ] || continue
    # The caret blinks after the last key: up to a few dozen pixels may differ.
    differ=$(compare -metric AE -fuzz 20% "$frames/$frame" "$frames/final.png" null: 2>&1 || true)
    if [ "${differ%% *}" -le 60 ] 2>/dev/null; then
      shown="$at"
      break
    fi
  done
  [ -n "$shown" ] || { echo "round $round: never shown whole"; continue; }
  lates+=($((shown - last)))
  wholes+=($((shown - first)))
  cpus+=("$cpu")
  echo "round $round: typed in $((last - first)) ms, late $((shown - last)) ms, whole $((shown - first)) ms, web CPU $cpu ms ($((cpu / ${#sentence})) a key)"
  xdotool key Escape
  sleep 1
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
echo "median late $(median "${lates[@]}") ms, whole $(median "${wholes[@]}") ms, web CPU $(median "${cpus[@]}") ms over ${#lates[@]} rounds (busy loops: $busy, $delay ms a key, start: $start, load: $(cut -d' ' -f1 /proc/loadavg))"
stop_loops
timeout 90 "$brindo" --quit || true
[ -z "${BENCH_SHOTS:-}" ] || cp "$log" "$BENCH_SHOTS/brindo.log"
