/*
 * Holds one task id between threads under a single lock; taking it empties the holder for the next
 * caller.
 */
#include "commands/tapped_task.h"

#include <utility>

namespace brindo {

void TappedTask::keep(std::string id) {
  PoisonMutex::Guard guard(lock_);
  if (lock_.poisoned()) return;
  id_ = std::move(id);
}

std::optional<std::string> TappedTask::take() {
  PoisonMutex::Guard guard(lock_);
  if (lock_.poisoned()) return std::nullopt;
  return std::exchange(id_, std::nullopt);
}

}  // namespace brindo
