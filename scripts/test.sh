#!/usr/bin/env bash
# Sets up, builds (with AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and
# runs every test; then builds the threaded tests alone under ThreadSanitizer and runs them.
# Without arguments it first checks that the C++ sources are formatted (scripts/format.sh), and
# after the tests runs clang-tidy over the program's sources (scripts/tidy.sh).
# Arguments go to the first ctest run; with arguments given, the ThreadSanitizer stage is left
# out (BRINDO_TSAN_ONLY=1 runs that stage alone).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup-debian.sh

# The C++ sources as .clang-format lays them out (scripts/format.sh rewrites them so).
if [ "${BRINDO_TSAN_ONLY:-0}" != 1 ] && (($# == 0)); then
  BRINDO_JOBS="$(nproc)" scripts/format.sh --check
fi

if [ "${BRINDO_TSAN_ONLY:-0}" != 1 ]; then
  cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDO_SANITIZE=ON -DBRINDO_WERROR=ON
  cmake --build build/test
  (cd build/test && ctest --output-on-failure -j "$(nproc)" "$@")
  (($# == 0)) || exit 0
  BRINDO_JOBS="$(nproc)" scripts/tidy.sh build/test
fi

# The binaries whose tests run threads over the one store: the command layer's worker threads
# and store lock, the sync run and its client (long polls, transfers beside the store, a slow
# link's), the shell's background threads (sync loop, reminders, backups, watcher), and the
# thread group they all start through; and the network server's waiting thread beside its
# serving ones (parked requests woken from any thread, answers kept to a pace).
tsan_targets=(test_core_base test_commands_router test_commands_store_access test_sync_run
  test_sync_client test_shell_app test_net_server)
tsan_labels=$(IFS='|'; echo "^(${tsan_targets[*]})\$")
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDO_TSAN=ON -DBRINDO_WERROR=ON
cmake --build build/tsan --target "${tsan_targets[@]}" test_tools_sync_server
cd build/tsan
# The locked-database test times a 2 s wait against the command's retry; slowed down by the
# sanitizer on a loaded machine it once failed its timing, so it runs in the build above only.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../../tests/tsan_suppressions.txt"
ctest --output-on-failure -j "$(nproc)" -L "$tsan_labels" \
  -E '^LockedDatabase\.ACommandSucceedsAfterTheWriteLockGoesAndLogsItsWait$'
# The sync server's threads: the body gate under many threads at once (a count its lock no
# longer guarded went wrong only now and then, where the race detector saw it in five runs of
# six), a large push's checks between other calls, parked polls and their places, the
# database's lock (on its file, whatever path reaches it), faults, shares, the new accounts'
# bounds, and the program's start and stop. Its tests that push tens of
# MiB, time deadlines, pace slow clients or send many calls at once run in the build above only:
# slowed down by the sanitizer on busy cores they ran out of their times.
sync_server_tests=(
  'BodyGateTest\..*' 'SyncServerProgramTest\..*' 'SyncServerStartTest\..*' 'ServerOptionsTest\..*'
  'PeerGroupTest\..*' 'ServerDbTest\..*' 'PullPageTest\..*' 'FaultTest\..*' 'DiskSpaceTest\..*'
  'ShareTest\.(TheOwnerListsAndRemovesMembers|CreatingASpaceIsTheOwnersAloneAndRepeatable)'
  'ShareTest\.(AnInviteLetsOneAccountJoinAndThenMembersShareTheSpace|InvitesExpireAfterTheirLifetime)'
  'ShareTest\.(AMemberLeavesButTheOwnerCannot|ClosingStopsPushesInvitesAndJoinsButPullsStillReadTheSpace)'
  'BlobFilesTest\.(ALargePushTriesItsChecksOnlyBetweenOtherCalls|TheDatabaseIsFreeForTheNextServerOnceTheFirstHasStopped)'
  'BlobFilesTest\.OtherCallsAreServedWhileALargePushIsStoredAndItComesLaterInTheLog'
  'BlobFilesTest\.ASecondServerOnTheDatabaseExitsAndTheFirstKeepsTheFileItIsStoring'
  'CrowdLimitsTest\.(OneAccountHoldsAFewServingThreadsAtMost|APollWhoseClientClosedFreesItsPlace)'
  'CrowdLimitsTest\.OneAddressTakesAFewLongPollPlacesAtMost'
  'CrowdLimitsTest\.(SlowBodiesFromManyAddressesKeepNoRegistrationOrPeekOut|AStrangersSlowBodyIsCutAfterAShortGraceAKnownAccountsIsNot)'
  'DatabaseLockTest\..*' 'NewAccountsTest\..*' 'BlobFilesTest\.AFileChangedOrSwappedForALinkIsRefusedWhenServed'
)
ctest --output-on-failure -j "$(nproc)" -L '^test_tools_sync_server$' \
  -R "^($(IFS='|'; echo "${sync_server_tests[*]}"))\$"
