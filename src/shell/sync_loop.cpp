/*
 * Two long-running loops cooperate through one SyncState. The listener polls the backend and, on
 * changes, sets a flag and wakes the channel; the sync loop sleeps on that channel, does the run
 * itself, records the outcome and tells the page. The listener's connected flag also decides how
 * often timeouts alone lead to a run.
 */
#include "shell/sync_loop.h"

#include <algorithm>

#include "commands/page_events.h"
#include "commands/store_access/slow_log.h"
#include "core/store/meta_keys.h"
#include "core/store/store_holder.h"
#include "core/time/date_time.h"
#include "shell/shell_jobs.h"
#include "shell/store_use.h"

namespace brindo {
namespace {

using std::chrono::seconds;

constexpr auto kListenerNoCodePause = seconds(5);
constexpr auto kListenerAfterChanges = std::chrono::milliseconds(800);
constexpr auto kListenerQuietPause = seconds(30);
constexpr auto kListenerMaxBackoff = seconds(15);
// An empty answer within this many whole seconds means the server did not hold the poll.
constexpr std::int64_t kHeldPollSeconds = 4;

// Whether a sync code is stored; false on a poisoned lock or a read error. No holder label is
// recorded for this short read.
bool has_sync_code(const SyncLoopParts& parts) {
  bool has = false;
  use_store(&parts.app, "", [&](Store& store) {
    auto code = meta_get(store, meta_key::kSyncCode);
    has = code && code->has_value();
  });
  return has;
}

void run_once(const SyncLoopParts& parts) {
  SyncState& sync = parts.sync;
  AppState& app = parts.app;
  sync.set_running();
  std::filesystem::path files = parts.files;
  app.shared().holder().set(holder_label::kSync);
  auto t = parts.clock.now();
  // The lambda limits the run lock to the backend call; logging, recording and the page event come
  // after its release. The start time was taken before the lock, so waiting for it counts towards
  // a slow run.
  Result<SyncReport> report = [&] {
    std::lock_guard run_lock(sync.sync_run_lock());
    return parts.backend.run(app, files);
  }();
  app.slow_log().log_slow(timing_label::kSyncRun, kBackgroundHolder, {}, parts.clock.now() - t);
  std::uint64_t applied = 0;
  if (report) {
    sync.record_success(format_rfc3339_utc(parts.clock.wall().now_ms()), report->files_full);
    applied = report->applied;
  } else {
    sync.record_failure(report.error().full());
  }
  (void)parts.platform.emit(page_event::kSynced, Json(applied));
}

void change_listener_loop(const SyncLoopParts& parts, std::uint64_t generation) {
  const ShellClock& clock = parts.clock;
  SyncState& sync = parts.sync;
  auto replaced = [&] { return sync.listener_generation().load() != generation; };
  MonotonicClock::Duration backoff = seconds(1);
  while (!clock.stopping()) {
    if (replaced()) return;
    if (!has_sync_code(parts)) {
      sync.listener_connected() = false;
      clock.sleep_for(kListenerNoCodePause);
      continue;
    }
    auto t = clock.now();
    Result<bool> changed = parts.backend.wait(parts.app);
    // Checked before the result is used, so a replaced listener neither changes the connected flag
    // nor wakes the loop for this poll.
    if (replaced() || clock.stopping()) return;
    if (!changed) {
      sync.listener_connected() = false;
      clock.sleep_for(backoff);
      backoff = std::min<MonotonicClock::Duration>(backoff * 2, kListenerMaxBackoff);
      continue;
    }
    sync.listener_connected() = true;
    backoff = seconds(1);
    if (*changed) {
      // Set before the wake, so that the sync loop finds it and skips the 0.5 s hold.
      sync.listener_found_changes() = true;
      sync.wake();
      clock.sleep_for(kListenerAfterChanges);
    } else if (std::chrono::duration_cast<seconds>(clock.now() - t).count() <= kHeldPollSeconds) {
      // The cast drops fractions: an empty answer after 4.9 s counts as 4 and pauses, while one
      // after 5 s polls again at once.
      clock.sleep_for(kListenerQuietPause);
    }
  }
}

}  // namespace

void sync_loop(const SyncLoopParts& parts, MonotonicClock::TimePoint previous_start) {
  const ShellClock& clock = parts.clock;
  SyncState& sync = parts.sync;
  while (!clock.stopping()) {
    bool woken = sync.channel().wait_until(clock.now() + kSyncIdleWait);
    if (clock.stopping()) return;
    if (woken) {
      if (!sync.listener_found_changes().exchange(false)) clock.sleep_for(kSyncFoldHold);
      // Drained after the hold, so wakes that arrived during it are covered by this one run.
      sync.channel().drain();
    }
    if (!has_sync_code(parts)) continue;
    // Only timeouts are skipped, and previous_start stays put: 290 s after the last start this one
    // passes, and the next, at about 305 s, runs.
    if (!woken && sync.listener_connected() &&
        std::chrono::duration_cast<seconds>(clock.now() - previous_start) < kSyncConnectedEvery) {
      continue;
    }
    previous_start = clock.now();
    run_once(parts);
  }
}

void spawn_change_listener(const SyncLoopParts& parts) {
  SyncState& sync = parts.sync;
  // The new number retires the old listener; clearing the flag brings back a run at each 15 s
  // timeout until a poll succeeds.
  std::uint64_t generation = ++sync.listener_generation();
  sync.listener_connected() = false;
  parts.threads.start(shell_job::kChangeListener, [parts, generation](const std::stop_token&) {
    change_listener_loop(parts, generation);
  });
}

}  // namespace brindo
