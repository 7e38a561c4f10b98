/*
 * Reads the system clock as whole milliseconds and shares one stateless clock object, built on
 * first use.
 */
#include "core/base/wall_clock.h"

#include <chrono>

namespace brindo {

std::int64_t SystemClock::now_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const SystemClock& SystemClock::instance() {
  static const SystemClock clock;
  return clock;
}

}  // namespace brindo
