/*
 * Simulates time for the shell's threads: a wait ends when the test moves the clock, a signal is
 * posted or the clock stops, not when real time passes. The thread group reports its threads'
 * starts and ends, and each wait takes its thread out of running_ while it lasts. settle() watches
 * that count and the registered waits, and advance() alternates between moving now_ and settling.
 */
#include "shell/support/fake_shell_clock.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace brindo::testing {

namespace {
// The clock whose group started this thread, if any.
thread_local const FakeShellClock* participant_of = nullptr;
// Real time, used by both settle() and stop(), so that a stuck thread is reported as a test
// failure.
constexpr auto kSettleLimit = std::chrono::seconds(20);
}  // namespace

// Keeps its count under the clock's mutex, so waits and settled_locked() see posts and time in one
// consistent state. It refers to the clock and must not outlive it.
class FakeShellClock::FakeSignal final : public Signal {
 public:
  explicit FakeSignal(const FakeShellClock& clock) : clock_(clock) {}

  void post() override {
    std::lock_guard lock(clock_.mutex_);
    ++count_;
    clock_.changed_.notify_all();
  }

  // The count decides the result, not the reason for waking: a post made earlier is taken even
  // when the deadline has passed or the clock has stopped. Each successful wait takes one post.
  bool wait_until(TimePoint deadline) override {
    std::unique_lock lock(clock_.mutex_);
    clock_.wait_locked(lock, deadline, &count_);
    if (count_ == 0) return false;
    --count_;
    return true;
  }

  std::size_t drain() override {
    std::lock_guard lock(clock_.mutex_);
    std::size_t taken = count_;
    count_ = 0;
    return taken;
  }

 private:
  const FakeShellClock& clock_;
  std::size_t count_ = 0;  // guarded by the clock's mutex
};

FakeShellClock::FakeShellClock(std::int64_t wall_start_ms)
    : now_(TimePoint(std::chrono::seconds(1000))), wall_start_ms_(wall_start_ms) {}

// The lock must go before stop(), since the stop callback and the ending threads need the same
// mutex.
FakeShellClock::~FakeShellClock() {
  std::unique_lock lock(mutex_);
  if (participants_ > 0) {
    lock.unlock();
    stop();
  }
}

void FakeShellClock::stop_waits() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
  changed_.notify_all();
}

MonotonicClock::TimePoint FakeShellClock::now() const {
  std::lock_guard lock(mutex_);
  return now_;
}

std::int64_t FakeShellClock::now_ms() const {
  std::lock_guard lock(mutex_);
  // Takes off the constructor's starting point; both must change together. With a wall start of
  // 5000, advancing 3 s gives 8000.
  auto since = now_ - TimePoint(std::chrono::seconds(1000));
  return wall_start_ms_ + std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

void FakeShellClock::sleep_for(Duration d) const {
  std::unique_lock lock(mutex_);
  wait_locked(lock, now_ + d, nullptr);
}

std::unique_ptr<Signal> FakeShellClock::make_signal() const {
  return std::make_unique<FakeSignal>(*this);
}

void FakeShellClock::refuse_threads(bool refuse) {
  std::lock_guard lock(mutex_);
  refuse_threads_ = refuse;
}

// Counts the thread before it runs, so settle() cannot overlook one that has yet to begin.
Status FakeShellClock::starting() {
  std::lock_guard lock(mutex_);
  if (refuse_threads_) return fail_errno(EAGAIN);
  ++participants_;
  ++running_;
  return {};
}

void FakeShellClock::not_started() {
  std::lock_guard lock(mutex_);
  --participants_;
  --running_;
  changed_.notify_all();
}

// Must run on the new thread itself, as the mark is thread-local.
void FakeShellClock::begun() { participant_of = this; }

void FakeShellClock::ended() {
  participant_of = nullptr;
  leave_participant();
}

bool FakeShellClock::stopping() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

void FakeShellClock::leave_participant() const {
  std::lock_guard lock(mutex_);
  --participants_;
  --running_;
  changed_.notify_all();
}

void FakeShellClock::wait_locked(std::unique_lock<std::mutex>& lock, TimePoint deadline,
                                 const std::size_t* count) const {
  bool counted = participant_of == this;
  Waiter waiter{deadline, count};
  // The test's own thread was never counted as running, so taking it off would spoil the count.
  if (counted) --running_;
  waiters_.insert(&waiter);
  changed_.notify_all();
  changed_.wait(lock,
                [&] { return stopping_ || now_ >= deadline || (count != nullptr && *count > 0); });
  // Both steps happen under the lock, so nobody sees this thread as neither waiting nor running.
  waiters_.erase(&waiter);
  if (counted) ++running_;
  changed_.notify_all();
}

bool FakeShellClock::settled_locked() const {
  if (running_ > 0) return false;
  // A wait that is due has been notified but may not have woken yet; its thread still has work to
  // do.
  for (const Waiter* w : waiters_) {
    if (w->deadline <= now_ || (w->count != nullptr && *w->count > 0)) return false;
  }
  return true;
}

void FakeShellClock::settle() {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kSettleLimit, [this] { return settled_locked(); })) {
    ADD_FAILURE() << "shell threads did not settle: " << running_ << " running";
  }
}

// Settles first so that the threads' deadlines are registered. With a 3 s timer, advance(9s) from
// 1000 s stops at 1003, 1006 and 1009.
void FakeShellClock::advance(Duration d) {
  settle();
  TimePoint target;
  {
    std::lock_guard lock(mutex_);
    target = now_ + d;
  }
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      TimePoint next = target;
      for (const Waiter* w : waiters_) {
        // Deadlines already reached are passed over, so each step moves forward; ones registered
        // during the last settle() are found here.
        if (w->deadline > now_ && w->deadline < next) next = w->deadline;
      }
      now_ = next;
      changed_.notify_all();
    }
    settle();
    std::lock_guard lock(mutex_);
    if (now_ >= target) return;
  }
}

std::size_t FakeShellClock::stop(std::chrono::milliseconds bound) {
  return threads_.stop(bound).size();
}

void FakeShellClock::stop() {
  if (std::size_t left = stop(kSettleLimit); left > 0) {
    ADD_FAILURE() << "shell threads did not end: " << left << " left";
  }
}

}  // namespace brindo::testing
