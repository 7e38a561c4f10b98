#pragma once
// How many request bodies the server reads at once, so that its memory stays bounded whatever
// is sent at it together. A body is held whole while it is read and stored.
//
// - A small body (up to kSmallBody, its length declared) of a known account always passes: the
//   serving threads bound how many there are.
// - A larger body, or one whose length is not declared (counted as the largest a body may be),
//   takes its length out of a budget of two of the largest bodies, all accounts together.
// - A stranger's body (an account the server does not know yet, registering with its first
//   push, or a call without an account) is one of at most kStrangerBodies at once, and those
//   together take at most one largest body: strangers never hold the whole budget.
//
// A body that does not pass is refused at once, its connection closed, rather than waited for.
// Thread-safe.

#include <cstddef>
#include <mutex>
#include <optional>

namespace brindo::sync_server {

inline constexpr std::size_t kSmallBody = std::size_t{1} << 20;
inline constexpr std::size_t kStrangerBodies = 4;

class BodyGate {
 public:
  // `largest`: the largest body a request may carry (ServerOptions::max_body_bytes).
  explicit BodyGate(std::size_t largest) : largest_(largest) {}
  BodyGate(const BodyGate&) = delete;
  BodyGate& operator=(const BodyGate&) = delete;

  // Held while a body is read and handled; lets its place go when it ends.
  class Pass {
   public:
    Pass(Pass&& other) noexcept;
    Pass& operator=(Pass&&) = delete;
    ~Pass();

   private:
    friend class BodyGate;
    Pass(BodyGate* gate, std::size_t budgeted, std::optional<std::size_t> stranger)
        : gate_(gate), budgeted_(budgeted), stranger_(stranger) {}
    BodyGate* gate_;
    std::size_t budgeted_;                 // taken out of the budget
    std::optional<std::size_t> stranger_;  // a stranger's body: its bytes
  };

  // A place for a body of `declared` bytes (none: not declared), or nothing when it may not be
  // read now.
  std::optional<Pass> enter(std::optional<std::size_t> declared, bool stranger);

 private:
  void leave(std::size_t budgeted, std::optional<std::size_t> stranger);

  const std::size_t largest_;
  std::mutex mutex_;
  std::size_t budget_used_ = 0;
  std::size_t stranger_bytes_ = 0;
  std::size_t strangers_ = 0;
};

}  // namespace brindo::sync_server
