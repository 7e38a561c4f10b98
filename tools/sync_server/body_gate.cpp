/*
 * Hands out places for request bodies under one mutex and takes them back when their Pass dies.
 * enter() tests its bounds before raising a counter, so a refusal has nothing to undo. The Pass
 * carries the amounts it took, and leave() subtracts just those.
 */
#include "sync_server/body_gate.h"

#include <algorithm>
#include <utility>

namespace brindo::sync_server {

// With gate_ emptied, the source's destructor does nothing; otherwise one place would be given
// back twice.
BodyGate::Pass::Pass(Pass&& other) noexcept
    : gate_(std::exchange(other.gate_, nullptr)),
      budgeted_(other.budgeted_),
      stranger_(other.stranger_),
      peer_(std::move(other.peer_)),
      arrived_(other.arrived_) {}

BodyGate::Pass::~Pass() {
  if (gate_ != nullptr) gate_->leave(*this);
}

bool BodyGate::Pass::arrived(std::size_t bytes) {
  if (!stranger_) return true;
  if (!gate_->arrive(peer_, bytes)) return false;
  arrived_ += bytes;
  return true;
}

std::optional<BodyGate::Pass> BodyGate::enter(std::optional<std::size_t> declared, bool stranger,
                                              const std::string& peer) {
  const std::size_t size = std::min(declared.value_or(largest_), largest_);
  const bool small = declared && size <= kSmallBody;
  // A stranger's bytes are counted as they arrive, within a bound of their own.
  const std::size_t budgeted = small || stranger ? 0 : size;
  const std::lock_guard lock(mutex_);
  if (stranger) {
    if (strangers_ >= kStrangerBodies) return std::nullopt;
    const auto it = peers_.find(peer);
    if (it != peers_.end() && it->second.bodies >= kStrangerBodiesPerPeer) return std::nullopt;
  }
  // With largest_ at 10 MiB the budget is 20: two undeclared bodies fill it, and a third (20 + 10
  // > 20) is refused.
  if (budgeted > 0 && budget_used_ + budgeted > 2 * largest_) return std::nullopt;
  budget_used_ += budgeted;
  if (!stranger) return Pass(this, budgeted, false, std::string());
  ++strangers_;
  ++peers_[peer].bodies;
  return Pass(this, budgeted, true, peer);
}

bool BodyGate::arrive(const std::string& peer, std::size_t bytes) {
  const std::lock_guard lock(mutex_);
  Held& group = peers_.at(peer);
  // Subtracting keeps a huge `bytes` from wrapping a sum. With largest_ at 10 MiB, a group holding
  // 4 may take 1 more (5 - 4).
  if (bytes > largest_ - stranger_bytes_ || bytes > largest_ / 2 - group.bytes) return false;
  stranger_bytes_ += bytes;
  group.bytes += bytes;
  return true;
}

void BodyGate::leave(const Pass& pass) {
  const std::lock_guard lock(mutex_);
  budget_used_ -= pass.budgeted_;
  if (!pass.stranger_) return;
  --strangers_;
  stranger_bytes_ -= pass.arrived_;
  const auto it = peers_.find(pass.peer_);
  it->second.bytes -= pass.arrived_;
  // Dropping empty groups keeps the map no larger than the number of strangers' bodies.
  if (--it->second.bodies == 0) peers_.erase(it);
}

}  // namespace brindo::sync_server
