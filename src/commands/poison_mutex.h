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
  // scope is left by an exception. Neither copied nor moved, so the exception count it notes
  // belongs to the scope that made it.
  class Guard {
   public:
    explicit Guard(PoisonMutex& mutex)
        : mutex_(mutex), exceptions_(std::uncaught_exceptions()) {
      mutex_.mutex_.lock();
    }
    ~Guard() {
      if (std::uncaught_exceptions() > exceptions_) mutex_.poison();
      mutex_.mutex_.unlock();
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    PoisonMutex& mutex_;
    int exceptions_;
  };

  // The mutex as a plain lock, for holders that report their failures as values and check
  // poisoned() themselves (the sync library's store guard).
  std::unique_lock<std::mutex> lock_plain() { return std::unique_lock(mutex_); }

  bool poisoned() const { return poisoned_.load(std::memory_order_acquire); }
  // Marks the mutex poisoned for good.
  void poison() { poisoned_.store(true, std::memory_order_release); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
};

}  // namespace brindo
