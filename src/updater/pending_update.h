#pragma once
// The update offered by the last successful check, held between check and install. Locked
// only to replace or copy it, never across a network wait; nothing that can fail runs under
// the lock. Lives as long as the process; never written to disk.

#include <mutex>
#include <optional>

#include "updater/update_manifest.h"

namespace brindo {

class PendingUpdate {
 public:
  std::optional<Update> get() const {
    std::lock_guard lock(mutex_);
    return update_;
  }
  // Replaces the content: an update, or nothing when the check found none.
  void set(std::optional<Update> update) {
    std::lock_guard lock(mutex_);
    update_ = std::move(update);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<Update> update_;
};

}  // namespace brindo
