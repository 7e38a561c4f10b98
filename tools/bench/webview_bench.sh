#!/usr/bin/env bash
# webview_bench.sh BUILD_DIR [TASKS...]: the page benchmark in the real WebKitGTK window
# (brindo_bench_webview, run by hand), on databases of 1,000, 5,000 and 100,000 tasks by
# default, built once by the read benchmark's generator into $BRINDO_BENCH_DBS (default
# /tmp/brindo-webview-bench) and kept. For each size: the first start of a fresh copy of the
# database (start-up only), then a second start of the same copy with every view visited in
# rounds (BENCH_ROUNDS, default 10), ticks in Next and the memory after each round. Each start
# runs on a display and D-Bus session of its own (tests/desktop/run_under_xvfb.sh).
# A Release build gives the figures that matter:
#   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDO_TESTS=OFF
#   cmake --build build/bench --target brindo_bench_webview brindo_bench_reads
#   tools/bench/webview_bench.sh build/bench
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "${1:?usage: webview_bench.sh BUILD_DIR [TASKS...]}" && pwd)"
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 5000 100000)
dbs="${BRINDO_BENCH_DBS:-/tmp/brindo-webview-bench}"
mkdir -p "$dbs"
bench="$build/tools/bench/brindo_bench_webview"
xvfb="$here/../../tests/desktop/run_under_xvfb.sh"

echo "load: $(uptime)"
for tasks in "${sizes[@]}"; do
  db="$dbs/tasks-$tasks.db"
  if [ ! -s "$db" ]; then
    "$build/tools/bench/brindo_bench_reads" "$db" --tasks "$tasks" --build-only | head -1
  fi
  work="$dbs/work-$tasks.db"
  rm -f "$work" "$work-wal" "$work-shm"
  rm -rf "$dbs/backups-dev"
  cp "$db" "$work"
  echo "== $tasks tasks, first start"
  "$xvfb" "$bench" "$work" --start-only
  echo "== $tasks tasks, second start"
  "$xvfb" "$bench" "$work" --rounds "${BENCH_ROUNDS:-10}"
  echo "load: $(uptime)"
done
