/*
 * Takes the store lock, then records the holder's label, but only once the lock proves unpoisoned.
 */
#include "core/store/shared_store.h"

namespace brindo {

bool StoreGuard::poisoned() const { return mutex_->poisoned(); }

StoreGuard SharedStore::lock(std::string_view holder) {
  StoreGuard guard(PoisonMutex::Guard(mutex_), mutex_, store_);
  if (!guard.poisoned() && !holder.empty()) holder_.set(holder);
  return guard;
}

}  // namespace brindo
