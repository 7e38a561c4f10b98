/*
 * Guards one status record with one mutex: set_running opens a run, one of the two record calls
 * closes it, and a reader gets a whole copy taken under the lock, so it cannot see a half-written
 * outcome.
 */
#include "commands/online/sync_state.h"

#include <utility>

namespace brindo {

SyncStatus SyncState::status() const {
  std::lock_guard lock(status_lock_);
  return status_;
}

void SyncState::set_running() {
  std::lock_guard lock(status_lock_);
  status_.running = true;
}

void SyncState::record_success(std::string ended, bool files_full) {
  std::lock_guard lock(status_lock_);
  status_.running = false;
  status_.last = std::move(ended);
  status_.error.reset();
  status_.files_full = files_full;
}

void SyncState::record_failure(std::string error) {
  std::lock_guard lock(status_lock_);
  status_.running = false;
  status_.error = std::move(error);
}

void SyncState::reset() {
  std::lock_guard lock(status_lock_);
  status_ = SyncStatus{};
}

}  // namespace brindo
