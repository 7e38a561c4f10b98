#!/usr/bin/env bash
# Formats the C++ sources (src/, tests/, tools/) with clang-format and the tree's .clang-format.
#   scripts/format.sh           rewrites the files in place
#   scripts/format.sh --check   changes nothing; lists each file that would change, fails if any
# Needs Debian's clang-format (version 14).
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null || { echo "clang-format is missing (apt-get install clang-format)" >&2; exit 1; }
mapfile -t files < <(git ls-files 'src/*' 'tests/*' 'tools/*' | grep -E '\.(cpp|h)$')

if [ "${1:-}" = --check ]; then
  # clang-format checks files one at a time: a few run side by side.
  unformatted=$(printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P "${BRINDO_JOBS:-2}" sh -c \
    'for f; do clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done' check)
  [ -z "$unformatted" ] || { echo "$unformatted" | sort; exit 1; }
  exit 0
fi
printf '%s\n' "${files[@]}" | xargs -n 100 -P "${BRINDO_JOBS:-2}" clang-format -i
