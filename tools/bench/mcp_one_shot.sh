#!/usr/bin/env bash
# The assistant's one-shot call, as a client that starts the server per request does it: start
# `brindo --mcp --db DB`, initialize, one tool call, end of input. Prints the fastest and the
# median wall time of RUNS runs for the start alone (initialize only), the Next list and the
# list counts. Pass two programs to compare them, their runs interleaved.
# Usage: mcp_one_shot.sh DB RUNS BRINDO [BRINDO2]
set -euo pipefail
db=$1 runs=$2
shift 2
init='{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}}'
call() { printf '{"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"%s","arguments":%s}}' "$1" "$2"; }
declare -A requests=(
  [start]="$init"
  [next]="$init"$'\n'"$(call list_tasks '{"view":"next"}')"
  [counts]="$init"$'\n'"$(call overview '{}')"
)
declare -A times
for ((i = 0; i < runs; i++)); do
  for program in "$@"; do
    for name in start next counts; do
      start=$(date +%s%N)
      printf '%s\n' "${requests[$name]}" | "$program" --mcp --db "$db" >/dev/null
      times["$program $name"]+="$(( ($(date +%s%N) - start) / 1000 )) "
    done
  done
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for program in "$@"; do
  for name in start next counts; do
    read -r -a list <<<"${times["$program $name"]}"
    sorted=($(printf '%s\n' "${list[@]}" | sort -n))
    printf '%-7s fastest %7.1f ms  median %7.1f ms  %s\n' "$name" "$(bc -l <<<"${sorted[0]}/1000")" \
      "$(bc -l <<<"${sorted[$(( ${#sorted[@]} / 2 ))]}/1000")" "$program"
  done
done
