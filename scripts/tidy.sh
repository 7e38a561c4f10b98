#!/usr/bin/env bash
# Runs clang-tidy 16 with the checks of .clang-tidy over the program's and its tools' sources
# (not the tests' nor the benchmarks'), as a build's compile_commands.json compiles them, N at a
# time; fails on any finding.
#   scripts/tidy.sh [BUILD_DIR]   (default build/test; BRINDO_JOBS=N, default: every core)
# GCC 12's library offers std::expected only to compilers that announce C++20 concepts in full;
# clang 16 implements what it needs but announces less, so the run announces it. The modules'
# entries are C functions that give C++ types: only the program's own C++ finds and calls them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$(cd "${1:-build/test}" && pwd)
# A build compiles each target's sources in batches (build/.../Unity/unity_N_cxx.cxx) and
# the few that stand apart as they are.
files="^(${build}|${root})/(src|tools/(?!bench)[^/]+)/"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy-16 -quiet -p "$build" -config-file="$root/.clang-tidy" -j "${BRINDO_JOBS:-$(nproc)}" \
  -header-filter="^${root}/(src|tools)/" \
  -extra-arg=-std=gnu++2b -extra-arg=-Wno-unknown-warning-option \
  -extra-arg=-U__cpp_concepts -extra-arg=-D__cpp_concepts=202002L \
  -extra-arg=-Wno-return-type-c-linkage \
  "$files" >"$log" 2>&1 || status=$?
# The findings alone, without each file's command line and the counts of what was suppressed.
grep -v -E '^(clang-tidy-16 |[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|$)' "$log" || true
exit "$status"
