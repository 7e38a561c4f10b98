#pragma once
// Time for the shell's threads: the monotonic clock with its sleep, the wall clock, and the one
// kind of wait every timer and wake-up is built from (Signal), all behind one interface so that
// tests drive an hour of timers with a fake clock and no real waiting. A clock follows the stop
// token of the threads that wait on it (their ThreadGroup, core/base/thread_group.h): once stop
// is asked for, its sleeps and signals stop waiting, so that those threads see it at once.

#include <chrono>
#include <memory>
#include <stop_token>

#include "core/base/monotonic_clock.h"
#include "core/base/signal.h"
#include "core/base/wall_clock.h"

namespace brindo {

class ShellClock : public MonotonicClock {
 public:
  // The wall clock of the same time source.
  virtual const WallClock& wall() const = 0;
  // A new signal whose waits follow this clock.
  virtual std::unique_ptr<Signal> make_signal() const = 0;
  // True once the stop this clock follows was asked for; every wait of this clock returns at
  // once from then on.
  virtual bool stopping() const = 0;
};

// What a SystemShellClock shares with its signals and threads (shell_clock.cpp).
struct SystemShellClockState;

// std::chrono::steady_clock, the system's wall clock, condition variables.
class SystemShellClock final : public ShellClock {
 public:
  // Waits end once `stop` is asked for; with the default token they never end early.
  explicit SystemShellClock(std::stop_token stop = {});
  ~SystemShellClock() override;
  TimePoint now() const override;
  void sleep_for(Duration d) const override;
  const WallClock& wall() const override;
  std::unique_ptr<Signal> make_signal() const override;
  bool stopping() const override;

 private:
  std::shared_ptr<SystemShellClockState> state_;
};

}  // namespace brindo
