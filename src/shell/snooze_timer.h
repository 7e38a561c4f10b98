#pragma once
// Snoozed reminders waiting to come back. One thread serves them all: it sleeps until the
// earliest is due, hands each one that fell due to the callback, and ends when none is left;
// the next snooze starts it again. Any number of snoozes costs one thread, not one each.
//
// A thread that cannot be started is a failure written as one line to standard error
// ("snooze: " and the reason); the snoozes stay waiting and the next snooze tries again.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/base/thread_group.h"
#include "shell/shell_clock.h"

namespace brindo {

class SnoozeTimer {
 public:
  // Runs on the timer's thread, with no lock of the timer held.
  using Due = std::function<void(const std::string& task_id, const std::string& title)>;

  // `clock` and `threads` (whose stop the clock follows) must outlive the timer; the timer must
  // outlive its thread, which ends once nothing waits or the clock stops.
  SnoozeTimer(const ShellClock& clock, ThreadGroup& threads, Due due);

  // Adds one snooze that falls due `wait` from now. Any thread.
  void add(std::string task_id, std::string title, MonotonicClock::Duration wait);

  // Snoozes not yet handed to the callback.
  std::size_t waiting() const;

 private:
  struct Entry {
    std::string task_id;
    std::string title;
  };
  void run();

  const ShellClock& clock_;
  ThreadGroup& threads_;
  Due due_;
  std::unique_ptr<Signal> wake_;
  mutable std::mutex lock_;
  std::multimap<MonotonicClock::TimePoint, Entry> waiting_;  // by due time, then in order added
  bool running_ = false;
};

}  // namespace brindo
