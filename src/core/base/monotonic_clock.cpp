/*
 * Backs the clock interface with the standard steady clock and thread sleep; the shared instance
 * is built on first use.
 */
#include "core/base/monotonic_clock.h"

#include <thread>

namespace brindo {

MonotonicClock::TimePoint SteadyClock::now() const {
  return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

void SteadyClock::sleep_for(Duration d) const { std::this_thread::sleep_for(d); }

const SteadyClock& SteadyClock::instance() {
  static const SteadyClock clock;
  return clock;
}

}  // namespace brindo
