#!/usr/bin/env bash
# Runs one of the sync scenarios in a fresh folder, with a home and login name of its own, and
# compares its output with the expected one beside it; prints the difference when they differ.
#   tools/brindo_cmd/run_scenario.sh NAME BRINDO_CMD SYNC_SERVER      (NAME: sync, share)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
env -u USERNAME USER=tester HOME="$work/home" XDG_DATA_HOME="$work/home/data" \
  XDG_CONFIG_HOME="$work/home/config" \
  "$here/$1_scenario.sh" "$2" "$3" "$work" >"$work/out.txt"
diff -u "$here/$1_scenario.expected" "$work/out.txt"
