/*
 * Swaps and copies one text view, never its characters, under a mutex.
 */
#include "core/store/store_holder.h"

namespace brindo {

void StoreHolder::set(std::string_view label) {
  PoisonMutex::Guard guard(lock_);
  if (!lock_.poisoned()) label_ = label;
}

std::string_view StoreHolder::get() const {
  PoisonMutex::Guard guard(lock_);
  if (lock_.poisoned()) return {};
  // The view is copied before the guard unlocks, so a later set cannot alter it.
  return label_;
}

}  // namespace brindo
