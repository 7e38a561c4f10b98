#!/usr/bin/env bash
# rest_cpu.sh BRINDO [SECONDS]: the CPU time the program and its web view's processes use at
# rest, run by hand under tests/desktop/run_under_xvfb.sh (a Release build gives the figures
# that matter):
#   tests/desktop/run_under_xvfb.sh tools/bench/rest_cpu.sh build/bench/src/app/brindo 60
# Starts the real program on a fresh data folder, uses it as a person does (a few captures,
# the sidebar's views clicked in turn, a search typed, run and left by a click into the list),
# waits REST_SETTLE seconds (default 15: past GTK's 10 s caret blink timeout), then reads the user and system time of the program and of every process below it
# (/proc/PID/stat) at the start and the end of SECONDS (default 60) with nothing happening, and
# prints the milliseconds each used per second, with the busiest threads.
set -euo pipefail
brindo="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
seconds="${2:-60}"
source "$(dirname "$0")/../../tests/desktop/app_lib.sh"
log="$XDG_RUNTIME_DIR/brindo.log"

start_brindo
trap 'kill $pid 2>/dev/null || true' EXIT
window="$(mapped_window Brindo)"
[ -n "$window" ] || { echo "no Brindo window"; cat "$log"; exit 1; }
drawn_screenshot "$XDG_RUNTIME_DIR/drawn.png" root 800x300+340+130

click() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-1}"; }
# The window without a window manager sits at x = 40; the sidebar's entries, top to bottom.
click 760 81
for title in "Call the bank" "Buy stamps" "Plan the trip"; do
  xdotool type --delay 20 "$title"
  xdotool key Return
  sleep 0.5
done
for round in 1 2; do
  for y in 110 140 170 200 230 259 289 319 379; do click 120 "$y"; done
done
click 159 70
xdotool type --delay 60 "bank"
case "${REST_LEAVE:-click}" in
  click) xdotool key Return; sleep 1; click 760 600 ;;
  escape) xdotool key Escape ;;
  view) click 120 110 ;;
  stay) ;;
esac
sleep "${REST_SETTLE:-15}"

# Every process below $1, $1 included.
family() {
  local p
  echo "$1"
  for p in $(cat /proc/"$1"/task/*/children 2>/dev/null); do family "$p"; done
}
# "pid comm ticks" for each process of the family: user + system time in clock ticks.
ticks() {
  local p
  for p in $(family "$pid"); do
    awk -v p="$p" '{ sub(/^.*\) /, ""); print p, $12 + $13 }' "/proc/$p/stat" 2>/dev/null |
      while read -r id t; do echo "$id $(cat /proc/"$id"/comm 2>/dev/null | tr ' ' _) $t"; done
  done
}
# "pid/tid comm ticks" for every thread of the family.
thread_ticks() {
  local p t
  for p in $(family "$pid"); do
    for t in /proc/"$p"/task/*; do
      awk -v id="$p/${t##*/}" '{ c = $0; sub(/^[^(]*\(/, "", c); sub(/\).*$/, "", c);
        sub(/^.*\) /, ""); gsub(/ /, "_", c); print id, c, $12 + $13 }' "$t/stat" 2>/dev/null
    done
  done
}
hz=$(getconf CLK_TCK)
before="$(ticks)"
threads_before="$(thread_ticks)"
sleep "$seconds"
after="$(ticks)"
threads_after="$(thread_ticks)"

echo "at rest for $seconds s, ms of CPU per second (load: $(cut -d' ' -f1-3 /proc/loadavg))"
join <(echo "$before" | sort) <(echo "$after" | sort) |
  awk -v hz="$hz" -v s="$seconds" '{ ms = ($5 - $3) * 1000 / hz / s; total += ms;
    printf "  %-8s %-22s %7.1f\n", $1, $2, ms } END { printf "  total %32.1f\n", total }'
echo "busiest threads (ms per second):"
join <(echo "$threads_before" | sort) <(echo "$threads_after" | sort) |
  awk -v hz="$hz" -v s="$seconds" '{ ms = ($5 - $3) * 1000 / hz / s; if (ms > 0)
    printf "  %-14s %-22s %7.1f\n", $1, $2, ms }' | sort -k3 -nr | head -12
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT
