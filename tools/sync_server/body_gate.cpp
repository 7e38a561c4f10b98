#include "sync_server/body_gate.h"

#include <algorithm>
#include <utility>

namespace brindo::sync_server {

BodyGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      budgeted_(other.budgeted_),
      stranger_(other.stranger_),
      arrived_(other.arrived_) {}

BodyGate::Pass::~Pass() {
  if (gate_ != nullptr) gate_->leave(budgeted_, stranger_, arrived_);
}

bool BodyGate::Pass::arrived(std::size_t bytes) {
  if (!stranger_) return true;
  if (!gate_->arrive(bytes)) return false;
  arrived_ += bytes;
  return true;
}

std::optional<BodyGate::Pass> BodyGate::enter(std::optional<std::size_t> declared, bool stranger) {
  const std::size_t size = std::min(declared.value_or(largest_), largest_);
  const bool small = declared && size <= kSmallBody;
  // A stranger's bytes are counted as they arrive, within a bound of their own.
  const std::size_t budgeted = small || stranger ? 0 : size;
  const std::lock_guard lock(mutex_);
  if (stranger && strangers_ >= kStrangerBodies) return std::nullopt;
  if (budgeted > 0 && budget_used_ + budgeted > 2 * largest_) return std::nullopt;
  budget_used_ += budgeted;
  if (stranger) ++strangers_;
  return Pass(this, budgeted, stranger);
}

bool BodyGate::arrive(std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  if (bytes > largest_ - stranger_bytes_) return false;
  stranger_bytes_ += bytes;
  return true;
}

void BodyGate::leave(std::size_t budgeted, bool stranger, std::size_t arrived) {
  const std::lock_guard lock(mutex_);
  budget_used_ -= budgeted;
  if (stranger) {
    --strangers_;
    stranger_bytes_ -= arrived;
  }
}

}  // namespace brindo::sync_server
