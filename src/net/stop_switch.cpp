/*
 * Keeps callbacks by id under one mutex and runs them once, at the first flip.
 */
#include "net/stop_switch.h"

namespace brindo {

void StopSwitch::flip() {
  std::lock_guard lock(mutex_);
  if (flipped_) return;
  flipped_ = true;
  // Run with the mutex held, so a Registration destroyed on another thread waits until they have
  // finished.
  for (auto& [id, wake] : wakes_) wake();
  wakes_.clear();
}

bool StopSwitch::flipped() const {
  std::lock_guard lock(mutex_);
  return flipped_;
}

std::unique_ptr<StopSwitch::Registration> StopSwitch::on_flip(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = next_id_++;
  // After a flip the callback is neither kept nor called, and erasing its id later does nothing.
  if (!flipped_) wakes_.emplace(id, std::move(wake));
  return std::unique_ptr<Registration>(new Registration(*this, id));
}

StopSwitch::Registration::~Registration() {
  std::lock_guard lock(owner_.mutex_);
  owner_.wakes_.erase(id_);
}

}  // namespace brindo
