#pragma once
// A counting signal with a timed wait: the one kind of wait the program's timers and wake-ups
// are built from. Its clock (shell/shell_clock.h) makes it, so that tests drive the waits with a
// fake clock.

#include <cstddef>

#include "core/base/monotonic_clock.h"

namespace brindo {

// post() adds one, wait_until() takes one. Any thread.
class Signal {
 public:
  virtual ~Signal() = default;
  // Adds one; never blocks.
  virtual void post() = 0;
  // Takes one as soon as one is there, waiting at most until `deadline` (the making clock's
  // monotonic time). True when one was taken.
  virtual bool wait_until(MonotonicClock::TimePoint deadline) = 0;
  // Takes every one that is there without waiting; gives how many.
  virtual std::size_t drain() = 0;
};

}  // namespace brindo
