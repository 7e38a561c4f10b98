#pragma once
// The wall clock of the targets that write into a store: always 2026-03-05T07:08:09Z, so that a
// finding replays the same.

#include <cstdint>

#include "core/base/wall_clock.h"

namespace brindo::fuzz {

class FixedWall final : public WallClock {
 public:
  std::int64_t now_ms() const override { return 1772694489000; }
};

}  // namespace brindo::fuzz
