#pragma once
// A monotonic clock that stands still until someone sleeps: sleep_for moves it on at once, so a
// minute of busy retries runs in no time.

#include <atomic>
#include <chrono>

#include "core/base/monotonic_clock.h"

namespace brindo::testing {

class FakeMonotonicClock final : public MonotonicClock {
 public:
  TimePoint now() const override { return TimePoint(Duration(ns_.load())); }
  void sleep_for(Duration d) const override {
    ns_ += d.count();
    ++sleeps_;
  }
  void advance(Duration d) { ns_ += d.count(); }
  int sleeps() const { return sleeps_.load(); }

 private:
  mutable std::atomic<std::int64_t> ns_{1'000'000'000};
  mutable std::atomic<int> sleeps_{0};
};

}  // namespace brindo::testing
