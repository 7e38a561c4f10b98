#pragma once
// Time for the shell's threads: the monotonic clock with its sleep, the wall clock, and the one
// kind of wait every timer and wake-up is built from (Signal), all behind one interface so that
// tests drive an hour of timers with a fake clock and no real waiting.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "core/base/error.h"
#include "core/base/monotonic_clock.h"
#include "core/base/wall_clock.h"

namespace brindo {

// A counting signal: post() adds one, wait_until() takes one. Any thread.
class Signal {
 public:
  virtual ~Signal() = default;
  // Adds one; never blocks.
  virtual void post() = 0;
  // Takes one as soon as one is there, waiting at most until `deadline` (the clock's monotonic
  // time). True when one was taken.
  virtual bool wait_until(MonotonicClock::TimePoint deadline) = 0;
  // Takes every one that is there without waiting; gives how many.
  virtual std::size_t drain() = 0;
};

class ShellClock : public MonotonicClock {
 public:
  // The wall clock of the same time source.
  virtual const WallClock& wall() const = 0;
  // A new signal whose waits follow this clock.
  virtual std::unique_ptr<Signal> make_signal() const = 0;
  // Starts `body` on a detached thread (default stack, no name) whose waits follow this clock.
  // Fails with the system's message when no thread can be created (`body` is then dropped).
  [[nodiscard]] virtual Status try_spawn(std::function<void()> body) const = 0;
  // try_spawn for the threads the program cannot run without: a thread that cannot be created
  // stops the process with "failed to spawn thread".
  void spawn(std::function<void()> body) const;
  // True once the clock was stopped: every wait then returns at once and the shell's threads
  // end at their next check. Only a test's clock stops; the system clock never does, so the
  // program's threads run until the process ends.
  virtual bool stopping() const { return false; }
};

// std::chrono::steady_clock, the system's wall clock, condition variables.
class SystemShellClock final : public ShellClock {
 public:
  TimePoint now() const override;
  void sleep_for(Duration d) const override;
  const WallClock& wall() const override;
  std::unique_ptr<Signal> make_signal() const override;
  Status try_spawn(std::function<void()> body) const override;
  static const SystemShellClock& instance();
};

}  // namespace brindo
