#pragma once
// SharedStore: the process's one open Store behind one lock (the store lock), shared by every
// thread that uses it: the command workers, the sync run, the shell's background threads. With
// it sits the holder record, which names the code that took the lock last.
//
// Lock order: the store lock before the holder record's lock; the holder record's lock is never
// held while waiting for the store lock. No thread holds the store lock across network traffic,
// notifications or sleeps other than a command's busy retry.
//
// The store lock is poisoned for good when an exception leaves a scope that held it; each user
// decides what a poisoned lock means for it (a command fails, sync fails with its own text, a
// background thread skips its pass).

#include <string_view>
#include <utility>

#include "core/base/poison_mutex.h"
#include "core/store/store.h"
#include "core/store/store_holder.h"

namespace brindo {

class SharedStore;

// The store lock while it lives. Move-only; poisons the lock when an exception leaves the scope
// that holds it.
class StoreGuard {
 public:
  // True when a holder before this one ended abnormally: the store must not be touched.
  bool poisoned() const;
  // The store; only when not poisoned.
  Store& operator*() const { return *store_; }
  Store* operator->() const { return store_; }

 private:
  friend class SharedStore;
  StoreGuard(PoisonMutex::Guard lock, const PoisonMutex& mutex, Store& store)
      : lock_(std::move(lock)), mutex_(&mutex), store_(&store) {}

  PoisonMutex::Guard lock_;
  const PoisonMutex* mutex_;
  Store* store_;
};

class SharedStore {
 public:
  explicit SharedStore(Store store) : store_(std::move(store)) {}
  SharedStore(const SharedStore&) = delete;
  SharedStore& operator=(const SharedStore&) = delete;

  // Waits for the store lock, as long as it takes. Unless the lock is poisoned, records
  // `holder` (one of the holder_label constants; nothing is recorded when empty). Any thread.
  [[nodiscard]] StoreGuard lock(std::string_view holder = {});

  StoreHolder& holder() { return holder_; }
  bool poisoned() const { return mutex_.poisoned(); }
  // Marks the lock poisoned for good; for a holder that broke off half way.
  void poison() { mutex_.poison(); }

  // The store without the lock: only where no other thread can reach it yet (start-up, tests).
  Store& unguarded() { return store_; }

 private:
  PoisonMutex mutex_;
  Store store_;
  StoreHolder holder_;
};

}  // namespace brindo
