#pragma once
// The wall clock behind a small interface, so tests can fix "now".

#include <cstdint>

namespace brindo {

class WallClock {
 public:
  virtual ~WallClock() = default;
  // Milliseconds since 1970-01-01 00:00:00 UTC; the part below one millisecond is dropped.
  virtual std::int64_t now_ms() const = 0;
};

// The real clock (std::chrono::system_clock).
class SystemClock final : public WallClock {
 public:
  std::int64_t now_ms() const override;
  static const SystemClock& instance();
};

}  // namespace brindo
