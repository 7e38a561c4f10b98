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
#include "core/base/signal.h"
#include "core/base/wall_clock.h"

namespace brindo {

class ShellClock : public MonotonicClock {
 public:
  // The wall clock of the same time source.
  virtual const WallClock& wall() const = 0;
  // A new signal whose waits follow this clock.
  virtual std::unique_ptr<Signal> make_signal() const = 0;
  // Starts `body` on a thread of its own (default stack, no name) whose waits follow this clock.
  // Fails with the system's message when no thread can be created (`body` is then dropped).
  [[nodiscard]] virtual Status try_spawn(std::function<void()> body) const = 0;
  // try_spawn for the threads the program cannot run without: a thread that cannot be created
  // stops the process with "failed to spawn thread".
  void spawn(std::function<void()> body) const;
  // Tells the threads started through spawn and try_spawn to stop: stopping() turns true, every
  // wait of this clock returns at once from then on, and each thread ends at its next check.
  // Waits up to `bound` (real time) for them to end; gives how many had not ended by then (they
  // are left to the process's end). Not from one of those threads.
  [[nodiscard]] virtual std::size_t stop(std::chrono::milliseconds bound) const = 0;
  // True once stop() was called.
  virtual bool stopping() const = 0;
};

// What a SystemShellClock shares with its signals and threads (shell_clock.cpp).
struct SystemShellClockState;

// std::chrono::steady_clock, the system's wall clock, condition variables.
class SystemShellClock final : public ShellClock {
 public:
  SystemShellClock();
  ~SystemShellClock() override;
  TimePoint now() const override;
  void sleep_for(Duration d) const override;
  const WallClock& wall() const override;
  std::unique_ptr<Signal> make_signal() const override;
  Status try_spawn(std::function<void()> body) const override;
  std::size_t stop(std::chrono::milliseconds bound) const override;
  bool stopping() const override;
  // The clock of the tools that never stop their threads; the desktop program makes its own.
  static const SystemShellClock& instance();

 private:
  std::shared_ptr<SystemShellClockState> state_;
};

}  // namespace brindo
