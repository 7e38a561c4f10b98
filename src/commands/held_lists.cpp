/*
 * Swaps a holder's lists in or out under its lock and refuses both once the lock is poisoned; a
 * take leaves nothing behind, so one read serves one import.
 */
#include "commands/held_lists.h"

#include <utility>

#include "commands/store_access/with_store.h"

namespace brindo {

Status HeldLists::replace(std::vector<SourceList> lists) {
  PoisonMutex::Guard guard(lock_);
  if (lock_.poisoned()) return fail(std::string(kPoisonedStoreMessage));
  lists_ = std::move(lists);
  return {};
}

Result<std::vector<SourceList>> HeldLists::take() {
  PoisonMutex::Guard guard(lock_);
  if (lock_.poisoned()) return fail(std::string(kPoisonedStoreMessage));
  return std::exchange(lists_, {});
}

}  // namespace brindo
