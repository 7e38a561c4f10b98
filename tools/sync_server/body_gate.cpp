#include "sync_server/body_gate.h"

#include <algorithm>
#include <utility>

namespace brindo::sync_server {

BodyGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      budgeted_(other.budgeted_),
      stranger_(other.stranger_) {}

BodyGate::Pass::~Pass() {
  if (gate_ != nullptr) gate_->leave(budgeted_, stranger_);
}

std::optional<BodyGate::Pass> BodyGate::enter(std::optional<std::size_t> declared, bool stranger) {
  const std::size_t size = std::min(declared.value_or(largest_), largest_);
  const bool small = declared && size <= kSmallBody;
  const std::size_t budgeted = small ? 0 : size;
  const std::lock_guard lock(mutex_);
  if (stranger && (strangers_ >= kStrangerBodies || stranger_bytes_ + size > largest_))
    return std::nullopt;
  if (budgeted > 0 && budget_used_ + budgeted > 2 * largest_) return std::nullopt;
  budget_used_ += budgeted;
  if (stranger) {
    ++strangers_;
    stranger_bytes_ += size;
  }
  return Pass(this, budgeted, stranger ? std::optional(size) : std::nullopt);
}

void BodyGate::leave(std::size_t budgeted, std::optional<std::size_t> stranger) {
  const std::lock_guard lock(mutex_);
  budget_used_ -= budgeted;
  if (stranger) {
    --strangers_;
    stranger_bytes_ -= *stranger;
  }
}

}  // namespace brindo::sync_server
