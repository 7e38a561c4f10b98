#!/usr/bin/env bash
# Sets up, builds and starts Brindo. Without arguments it starts the MCP server on standard
# input/output over the default data folder; arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh >&2
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDO_TESTS=OFF >&2
cmake --build build/release --target brindo >&2
if (($# == 0)); then set -- --mcp; fi
exec build/release/src/app/brindo "$@"
