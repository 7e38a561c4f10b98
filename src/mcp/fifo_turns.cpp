/*
 * Draws a numbered ticket per caller and wakes every waiter when a turn ends, since only the
 * matching number proceeds.
 */
#include "mcp/fifo_turns.h"

namespace brindo {

FifoTurns::Turn FifoTurns::wait_for_turn() {
  std::unique_lock lock(mutex_);
  const std::uint64_t mine = asked_++;
  next_.wait(lock, [&] { return serving_ == mine; });
  return Turn(*this);
}

void FifoTurns::end_turn() {
  {
    std::lock_guard lock(mutex_);
    ++serving_;
  }
  next_.notify_all();
}

}  // namespace brindo
