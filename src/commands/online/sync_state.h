#pragma once
// SyncState: the sync loop's wake channel, the sync status that sync_info reports, the change
// listener's records and the sync-run lock.
//
// Locks: the status lock is taken alone. The sync-run lock comes before the store lock: the sync
// run and the share operations take the store while holding it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "core/base/signal.h"

namespace brindo {

struct SyncStatus {
  bool running = false;
  std::optional<std::string> last;   // RFC 3339 UTC end of the last successful run
  std::optional<std::string> error;  // full text of the last failed run's error
  bool files_full = false;           // the last successful run found the file space full

  bool operator==(const SyncStatus&) const = default;
};

class SyncState {
 public:
  // `channel`: the wake channel, made by the clock the sync loop waits on.
  explicit SyncState(std::unique_ptr<Signal> channel) : channel_(std::move(channel)) {}
  SyncState(const SyncState&) = delete;
  SyncState& operator=(const SyncState&) = delete;

  // Sends one wake message; never blocks. Any thread.
  void wake() { channel_->post(); }
  // The receiving end; only the sync loop waits on it.
  Signal& channel() { return *channel_; }

  SyncStatus status() const;
  void set_running();
  // A successful run: not running, `last` := `ended`, no error, the files-full flag.
  void record_success(std::string ended, bool files_full);
  // A failed run: not running, `error` := the full text; `last` and files_full unchanged.
  void record_failure(std::string error);
  // Sync turned off: no last run, no error, nothing running, files not full. A run already under
  // way still records its outcome when it ends.
  void reset();

  // Held around each sync run and around the share commands' server operations.
  std::mutex& sync_run_lock() { return sync_run_lock_; }

  // The change listener's records.
  std::atomic<std::uint64_t>& listener_generation() { return listener_generation_; }
  std::atomic<bool>& listener_connected() { return listener_connected_; }
  std::atomic<bool>& listener_found_changes() { return listener_found_changes_; }

 private:
  std::unique_ptr<Signal> channel_;
  mutable std::mutex status_lock_;
  SyncStatus status_;
  std::mutex sync_run_lock_;
  std::atomic<std::uint64_t> listener_generation_{0};
  std::atomic<bool> listener_connected_{false};
  std::atomic<bool> listener_found_changes_{false};
};

}  // namespace brindo
