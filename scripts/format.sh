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
  status=0
  for f in "${files[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || { echo "$f"; status=1; }
  done
  exit $status
fi
printf '%s\n' "${files[@]}" | xargs -n 100 -P "${BRINDO_JOBS:-2}" clang-format -i
