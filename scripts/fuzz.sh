#!/usr/bin/env bash
# Runs one fuzz target coverage-guided under libFuzzer (Debian's clang-16 and libclang-rt-16-dev):
#   scripts/fuzz.sh <target> [seconds] [libFuzzer options...]
# Targets: json_reader repeat_words recurrence_json mstodo_pattern settings sync_payload
#          mstodo_folder takeout_zip google_tasks update_manifest minisign invite_link page_message.
# A dictionary tests/fuzz/<target>.dict (words the reader looks for) is used when there is one.
# New inputs go to build/fuzz/corpus/<target>/ (seeded from tests/fuzz/corpus/<target>/);
# crashing inputs to build/fuzz/findings/<target>/. Save a finding beside the seeds once mended.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh <target> [seconds] [libFuzzer options...]}
seconds=${2:-600}
shift $(($# < 2 ? $# : 2))

# libstdc++ 12 offers std::expected only when the compiler announces C++20 concepts in full;
# clang 16 implements what <expected> needs but announces the older value.
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -g -O1"
flags+=" -Wno-macro-redefined -D__cpp_concepts=202002L"
if [ ! -f build/fuzz/build.ninja ]; then
  cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" -DBRINDO_FUZZ_ENGINE=ON
fi
cmake --build build/fuzz -j "${BRINDO_JOBS:-2}" --target "fuzz_$target"

corpus=build/fuzz/corpus/$target
findings=build/fuzz/findings/$target
mkdir -p "$corpus" "$findings"
dict=()
[ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
exec "build/fuzz/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -artifact_prefix="$findings/" \
  -print_final_stats=1 "${dict[@]}" "$@" "$corpus" "tests/fuzz/corpus/$target"
