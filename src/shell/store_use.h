#pragma once
// How the shell's threads use the store: one short hold of the store lock under a holder label,
// never across a sleep, a notification or network traffic.

#include <string_view>
#include <utility>

#include "commands/store_access/app_state.h"
#include "core/store/store.h"

namespace brindo {

// Takes the store lock, records `label` as the holder (none when empty) and runs `use` with
// the store. A poisoned lock, or no state yet, runs nothing and gives false.
template <class F>
bool use_store(AppState* state, std::string_view label, F&& use) {
  if (state == nullptr) return false;
  StoreGuard guard = state->shared().lock(label);
  if (guard.poisoned()) return false;
  std::forward<F>(use)(*guard);
  return true;
}

}  // namespace brindo
