#pragma once
// The store as the process shares it: one Store behind one mutex, taken by sync in short steps
// and released before every exchange with the sync server, so that the window and the other
// threads write in between.
//
// Sync code never holds a Store of its own; it asks a StoreLock for a StoreGuard, works through
// the guard, and drops it. The desktop shell adapts its own state object to StoreLock; tests and
// tools use MutexStore.

#include <mutex>
#include <utility>

#include "core/base/error.h"
#include "core/store/store.h"

namespace brindo {

inline constexpr const char* kLockPoisoned = "database lock poisoned";

// Exclusive use of the store while it lives. Move-only.
class StoreGuard {
 public:
  StoreGuard(std::unique_lock<std::mutex> lock, Store& store)
      : lock_(std::move(lock)), store_(&store) {}

  Store& operator*() const { return *store_; }
  Store* operator->() const { return store_; }

 private:
  std::unique_lock<std::mutex> lock_;
  Store* store_;
};

class StoreLock {
 public:
  virtual ~StoreLock() = default;
  // Waits for the store and gives the guard; "database lock poisoned" when a holder left the
  // store in a state nobody may trust.
  [[nodiscard]] virtual Result<StoreGuard> lock() = 0;
};

// Takes the store: the one way sync code reaches it.
[[nodiscard]] inline Result<StoreGuard> lock_store(StoreLock& shared) { return shared.lock(); }

// A Store and its mutex in one object.
class MutexStore final : public StoreLock {
 public:
  explicit MutexStore(Store store) : store_(std::move(store)) {}

  [[nodiscard]] Result<StoreGuard> lock() override {
    std::unique_lock guard(mutex_);
    if (poisoned_) return fail(kLockPoisoned);
    return StoreGuard(std::move(guard), store_);
  }

  // From now on every lock() fails; for a holder that broke off half way.
  void poison() {
    std::lock_guard guard(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  Store store_;
  bool poisoned_ = false;
};

}  // namespace brindo
