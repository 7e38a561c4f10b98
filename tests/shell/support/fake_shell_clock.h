#pragma once
// A shell clock that stands still until the test moves it, with the thread group whose stop it
// follows (threads()). Threads started through that group and every thread that waits on the
// clock are its participants; advance() steps from deadline to deadline
// and, after each step, waits (in real time) until every participant is back in a wait of this
// clock or has ended, so each timer's work is done before the next one fires. A participant
// busy in real I/O (a long poll on loopback) is simply waited for.
//
// One mutex and one condition variable serve every wait, so no wake-up is ever lost.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "core/base/thread_group.h"
#include "shell/shell_clock.h"

namespace brindo::testing {

class FakeShellClock final : public ShellClock, private ThreadWatch {
 public:
  // The wall clock starts at `wall_start_ms` (UTC) and moves with the monotonic clock.
  explicit FakeShellClock(std::int64_t wall_start_ms);
  ~FakeShellClock() override;

  TimePoint now() const override;
  void sleep_for(Duration d) const override;
  const WallClock& wall() const override { return wall_; }
  std::unique_ptr<Signal> make_signal() const override;
  bool stopping() const override;
  // The group the shell under test starts its threads through; its stop stops this clock.
  ThreadGroup& threads() { return threads_; }

  // Moves time on by `d`, firing every deadline on the way in order (see above). Fails the
  // current test when the participants do not settle within 20 s of real time.
  void advance(Duration d);
  // Waits until every participant is in a wait that is not due yet, or has ended.
  void settle();
  // Stops the group and so the clock (every wait returns at once, stopping() turns true) and
  // waits up to `bound` of real time until every thread of the group has ended; gives how many
  // had not.
  std::size_t stop(std::chrono::milliseconds bound);
  // stop() that fails the current test when the threads have not ended after 20 s.
  void stop();
  // Milliseconds of the wall clock.
  std::int64_t now_ms() const;
  // From now on the group's try_start fails (with "Resource temporarily unavailable", as the
  // system's does when no thread can be created) while `refuse` holds.
  void refuse_threads(bool refuse);

 private:
  struct Waiter {
    TimePoint deadline;
    const std::size_t* count;  // the signal's count, or null for a sleep
  };
  class FakeSignal;
  class Wall final : public WallClock {
   public:
    explicit Wall(const FakeShellClock& clock) : clock_(clock) {}
    std::int64_t now_ms() const override { return clock_.now_ms(); }

   private:
    const FakeShellClock& clock_;
  };

  // ThreadWatch: the group's threads are participants.
  Status starting() override;
  void not_started() override;
  void begun() override;
  void ended() override;
  // The group's stop reached the clock.
  void stop_waits();

  // Waits with mutex_ held until `ready()` or the deadline; keeps the participant bookkeeping.
  void wait_locked(std::unique_lock<std::mutex>& lock, TimePoint deadline,
                   const std::size_t* count) const;
  bool settled_locked() const;
  void leave_participant() const;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  TimePoint now_;
  std::int64_t wall_start_ms_;
  Wall wall_{*this};
  mutable bool stopping_ = false;
  bool refuse_threads_ = false;
  mutable int participants_ = 0;  // threads started through the group that have not ended
  mutable int running_ = 0;       // participants not inside a wait
  mutable std::multiset<const Waiter*> waiters_;
  // Last: its threads and the callback that stops the clock go first.
  ThreadGroup threads_{this};
  std::stop_callback<std::function<void()>> on_stop_{threads_.stop_token(),
                                                     [this] { stop_waits(); }};
};

}  // namespace brindo::testing
