#pragma once
// Keeping the user's devices in step while the window is idle or hidden: the sync loop, which
// runs sync runs, and the change listener, which long-polls the sync server and wakes the loop
// when another device wrote.
//
// Sync loop rhythm: a wake from a command, sync_soon, sync_resume, the watcher or setup runs a
// sync 0.5 s later (wakes within that time fold into the run); a wake from the listener runs
// one at once; without a wake, every 15 s while the listener is not connected, and at the first
// 15 s timeout 300 s or more after the previous run began while it is connected. Nothing runs
// without a stored sync code. After each run the page gets "synced" with the number of changes
// applied from other devices (0 after a failure).
//
// Change listener rhythm: after a failed poll it pauses 1, 2, 4, 8, then 15 s; after changes
// 0.8 s; after an empty answer that came within 4 whole seconds 30 s; without a sync code 5 s.
// A newer listener (sync_resume) replaces it: the old one ends at its next check, without
// acting on the poll it was in.

#include <chrono>
#include <filesystem>

#include "commands/online/sync_state.h"
#include "commands/store_access/app_state.h"
#include "core/base/monotonic_clock.h"
#include "core/base/thread_group.h"
#include "shell/platform.h"
#include "shell/shell_clock.h"
#include "shell/sync_backend.h"

namespace brindo {

// What the sync loop and the change listener use; each part must outlive their threads.
struct SyncLoopParts {
  const ShellClock& clock;
  ThreadGroup& threads;  // the change listener's
  Platform& platform;
  SyncBackend& backend;
  AppState& app;
  SyncState& sync;
  std::filesystem::path files;  // the attachments folder the runs send and fetch
};

inline constexpr auto kSyncIdleWait = std::chrono::seconds(15);
inline constexpr auto kSyncFoldHold = std::chrono::milliseconds(500);
inline constexpr auto kSyncConnectedEvery = std::chrono::seconds(300);

// The sync loop's body: runs until the clock stops. `previous_start` is the start of the
// previous run (setup passes one 3600 s in the past).
void sync_loop(const SyncLoopParts& parts, MonotonicClock::TimePoint previous_start);

// Starts a change listener in place of the running one (setup and sync_resume).
void spawn_change_listener(const SyncLoopParts& parts);

}  // namespace brindo
