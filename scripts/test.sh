#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and
# runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDO_SANITIZE=ON -DBRINDO_WERROR=ON
cmake --build build/test
cd build/test
ctest --output-on-failure -j "$(nproc)" "$@"
