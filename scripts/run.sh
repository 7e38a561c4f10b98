#!/usr/bin/env bash
# Sets up, builds and starts Brindo. Without arguments it opens the desktop window (it needs a
# display; without one it says so in one line); `--mcp ...` starts the MCP server instead; arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDO_TESTS=OFF >&2
cmake --build build/release --target brindo >&2
exec build/release/src/app/brindo "$@"
