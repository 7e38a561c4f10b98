/*
 * Turns how long something stayed up into the pause before its next start.
 */
#include "core/base/restart_pacing.h"

#include <algorithm>

namespace brindo {

std::chrono::milliseconds RestartPacing::next(Clock::time_point now) {
  const bool settled = up_at_ && now - *up_at_ >= limits_.settled;
  up_at_.reset();
  quick_ends_ = settled ? 0 : quick_ends_ + 1;
  if (quick_ends_ <= 1) {
    last_pause_ = std::chrono::milliseconds(0);
  } else {
    // Clamping lifts the first doubled zero to `first`: 0, 100, 200 for 100.
    last_pause_ = std::clamp(last_pause_ * 2, limits_.first, limits_.longest);
  }
  return last_pause_;
}

}  // namespace brindo
