#pragma once
// AppState: the desktop process's shared store (the store behind the store lock, with its holder
// record; core/store/shared_store.h) and the records every store user shares beside it: the
// highest transaction sequence number the process has seen, slow.log, the clocks and the hook
// that wakes the sync loop.
//
// A poisoned store lock makes every later command fail at once (with_store.h).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "commands/store_access/slow_log.h"
#include "core/base/error.h"
#include "core/base/monotonic_clock.h"
#include "core/base/wall_clock.h"
#include "core/store/shared_store.h"
#include "core/store/store.h"

namespace brindo {

class AppState {
 public:
  // Takes the store. `wall` gives local time to slow.log lines and "today" to commands;
  // `monotonic` times and paces store use. Both must outlive the state.
  explicit AppState(Store store, const WallClock& wall = SystemClock::instance(),
                    const MonotonicClock& monotonic = SteadyClock::instance());
  AppState(const AppState&) = delete;
  AppState& operator=(const AppState&) = delete;

  // The store behind the store lock, with its holder record.
  SharedStore& shared() { return shared_; }

  SlowLog& slow_log() { return slow_log_; }
  const SlowLog& slow_log() const { return slow_log_; }

  // The highest transaction sequence number the process has seen. Commands store into it after
  // their work, the outside-change watcher exchanges it; atomic operations only.
  std::atomic<std::int64_t>& last_txn_seq() { return last_txn_seq_; }

  // Installs the sync loop's wake-up. Only the first call counts. Any thread. Commands call it
  // while holding the store lock, so it must only signal (never wait for the store).
  void set_sync_wake(std::function<void()> wake);
  // Sends one wake-up when one is installed; otherwise does nothing. Any thread.
  void wake_sync() const;

  const WallClock& wall_clock() const { return *wall_; }
  const MonotonicClock& monotonic_clock() const { return *monotonic_; }

 private:
  SharedStore shared_;
  SlowLog slow_log_;
  std::atomic<std::int64_t> last_txn_seq_{0};
  mutable std::mutex wake_lock_;
  std::function<void()> sync_wake_;
  const WallClock* wall_;
  const MonotonicClock* monotonic_;
};

// slow.log beside the database: the database path with its file name replaced.
std::filesystem::path slow_log_path_for(const std::filesystem::path& database);

// The desktop's way to its state: creates the database's folder when missing, opens the store
// at `database` and builds the state with slow.log beside the database. Errors: creating the
// folder ("creating <folder>" over the system's message) and open_store's.
[[nodiscard]] Result<std::unique_ptr<AppState>> open_app_state(
    const std::filesystem::path& database, const WallClock& wall = SystemClock::instance(),
    const MonotonicClock& monotonic = SteadyClock::instance());

}  // namespace brindo
