#pragma once
// A mutex that remembers an abnormal end: when an exception leaves the scope of a Guard, the
// mutex is marked poisoned, and the mark stays for the mutex's whole life. Holders check
// poisoned() after taking the lock and decide what a poisoned lock means for them.

#include <atomic>
#include <exception>
#include <mutex>

namespace brindo {

class PoisonMutex {
 public:
  // Holds the mutex for its scope (waiting as long as it takes); marks it poisoned when the
  // scope is left by an exception. It notes the exceptions in flight where it was made, so it
  // may be moved out of the function that took the lock (a moved-from guard holds nothing),
  // but never into a scope entered while an exception unwinds.
  class Guard {
   public:
    explicit Guard(PoisonMutex& mutex)
        : mutex_(&mutex), lock_(mutex.mutex_), exceptions_(std::uncaught_exceptions()) {}
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) mutex_->poison();
    }

   private:
    PoisonMutex* mutex_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_;
  };

  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }
  // Marks the mutex poisoned for good.
  void poison() { poisoned_.store(true, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace brindo
