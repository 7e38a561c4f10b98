#pragma once
// How sync reaches the process's shared store (core/store/shared_store.h): in short steps,
// released before every exchange with the sync server, every sealing of a change batch and
// every file read, so that the window and the other threads write in between. Sync code never
// holds a Store of its own; it takes a StoreGuard, works through it, and drops it.

#include "core/base/error.h"
#include "core/store/shared_store.h"

namespace brindo {

inline constexpr const char* kLockPoisoned = "database lock poisoned";

// Waits for the store and gives the guard, recording no holder label; "database lock poisoned"
// when a holder left the store in a state nobody may trust.
[[nodiscard]] inline Result<StoreGuard> lock_store(SharedStore& shared) {
  StoreGuard guard = shared.lock();
  if (guard.poisoned()) return fail(kLockPoisoned);
  return guard;
}

}  // namespace brindo
