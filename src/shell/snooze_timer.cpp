/*
 * Keeps snoozes ordered by due time under lock_ for a single thread. add() inserts, then posts
 * wake_ or starts the thread; run() waits for the earliest, moves out what is due and calls back
 * unlocked.
 */
#include "shell/snooze_timer.h"

#include <cstdio>
#include <vector>

#include "shell/failure_line.h"
#include "shell/shell_jobs.h"

namespace brindo {

SnoozeTimer::SnoozeTimer(const ShellClock& clock, ThreadGroup& threads, Due due)
    : clock_(clock), threads_(threads), due_(std::move(due)), wake_(clock.make_signal()) {}

void SnoozeTimer::add(std::string task_id, std::string title, MonotonicClock::Duration wait) {
  {
    std::lock_guard guard(lock_);
    waiting_.emplace(clock_.now() + wait, Entry{std::move(task_id), std::move(title)});
    if (running_) {
      wake_->post();  // the new one may be due before the one the thread waits for
      return;
    }
    // Set before the lock goes, so a concurrent add() posts instead of starting a second thread.
    running_ = true;
  }
  if (auto started =
          threads_.try_start(shell_job::kSnoozes, [this](const std::stop_token&) { run(); });
      !started) {
    {
      std::lock_guard guard(lock_);
      running_ = false;
    }
    report_failure("snooze: ", started.error());
  }
}

std::size_t SnoozeTimer::waiting() const {
  std::lock_guard guard(lock_);
  return waiting_.size();
}

void SnoozeTimer::run() {
  for (;;) {
    MonotonicClock::TimePoint next;
    {
      std::lock_guard guard(lock_);
      if (waiting_.empty() || clock_.stopping()) {
        // Cleared under the lock that saw the map empty, so a later add() starts a new thread.
        running_ = false;
        return;
      }
      next = waiting_.begin()->first;
    }
    wake_->wait_until(next);
    // Extra posts can go: add() inserts before posting, and the map is read again below.
    wake_->drain();
    std::vector<Entry> due;
    {
      std::lock_guard guard(lock_);
      const auto now = clock_.now();
      // With entries due at 10, 12 and 20 and now at 12, the first two are taken.
      while (!waiting_.empty() && waiting_.begin()->first <= now) {
        due.push_back(std::move(waiting_.begin()->second));
        waiting_.erase(waiting_.begin());
      }
    }
    for (const Entry& entry : due) {
      if (clock_.stopping()) break;
      due_(entry.task_id, entry.title);
    }
  }
}

}  // namespace brindo
