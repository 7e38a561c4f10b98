#pragma once
// Lets threads run a piece of work one at a time, in the order in which they asked for their
// turn. A plain mutex lets whichever waiting thread wakes first take it, so a request could be
// overtaken by ones that came after it, again and again.

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace brindo {

class FifoTurns {
 public:
  // The calling thread's turn, from wait_for_turn() until it goes away.
  class Turn {
   public:
    explicit Turn(FifoTurns& turns) : turns_(turns) {}
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { turns_.end_turn(); }

   private:
    FifoTurns& turns_;
  };

  // Waits until every turn asked for earlier has ended.
  [[nodiscard]] Turn wait_for_turn();

 private:
  void end_turn();

  std::mutex mutex_;
  std::condition_variable next_;
  std::uint64_t asked_ = 0;    // turns handed out
  std::uint64_t serving_ = 0;  // the turn that may run
};

}  // namespace brindo
