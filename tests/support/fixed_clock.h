#pragma once
// A wall clock that tests set by hand, while servers and workers under test read it.

#include <atomic>
#include <cstdint>

#include "core/base/wall_clock.h"

namespace brindo::testing {

class FixedClock final : public WallClock {
 public:
  explicit FixedClock(std::int64_t ms = 0) : ms_(ms) {}
  std::int64_t now_ms() const override { return ms_; }
  void set(std::int64_t ms) { ms_ = ms; }
  void advance(std::int64_t ms) { ms_ += ms; }

 private:
  std::atomic<std::int64_t> ms_;
};

}  // namespace brindo::testing
