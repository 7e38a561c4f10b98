#pragma once
// The monotonic clock and the sleep of the store access, behind a small interface so that tests
// can run a minute of busy retries without waiting for it.

#include <chrono>

namespace brindo {

class MonotonicClock {
 public:
  using Duration = std::chrono::nanoseconds;
  using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

  virtual ~MonotonicClock() = default;
  virtual TimePoint now() const = 0;
  // Blocks the calling thread for `d`.
  virtual void sleep_for(Duration d) const = 0;
};

// std::chrono::steady_clock and std::this_thread::sleep_for.
class SteadyClock final : public MonotonicClock {
 public:
  TimePoint now() const override;
  void sleep_for(Duration d) const override;
  static const SteadyClock& instance();
};

}  // namespace brindo
