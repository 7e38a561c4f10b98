#pragma once
// How many request bodies the server reads at once, and how much of them strangers may send.
// A body moves to the disk in pieces as it arrives (pushed_blob.h), so it is not memory that
// this bounds but the serving threads and the disk that bodies take.
//
// - A small body (up to kSmallBody, its length declared) of a known account always passes: the
//   serving threads bound how many there are.
// - A larger body of a known account, or one whose length is not declared (counted as the
//   largest a body may be), takes its length out of a budget of two of the largest bodies, all
//   accounts together.
// - A stranger's body (an account the server does not know yet, registering with its first
//   push, or a call without an account) is one of at most kStrangerBodies at once, and of at
//   most kStrangerBodiesPerPeer from one peer address group (peer_group.h), so that one host
//   opening many connections holds a few places and leaves the others to everyone else. The
//   bytes that have arrived of strangers' bodies together may not pass one largest body, nor
//   those of one group half of it, so that one group sending much leaves room for the others:
//   counted as they come, not by what a head declares, so that a slow body declaring the
//   largest size holds only what it has sent.
//
// A body that finds no place is refused at once, its connection closed, rather than waited
// for; a stranger's body that would pass the strangers' bytes is cut off there. Thread-safe.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace brindo::sync_server {

inline constexpr std::size_t kSmallBody = std::size_t{1} << 20;
inline constexpr std::size_t kStrangerBodies = 16;
inline constexpr std::size_t kStrangerBodiesPerPeer = 2;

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

    // Counts `bytes` more of the body as arrived: false, counting nothing, when they would take
    // the strangers' bytes, or those of its group, past their bound (the body is to be cut off).
    bool arrived(std::size_t bytes);

   private:
    friend class BodyGate;
    Pass(BodyGate* gate, std::size_t budgeted, bool stranger, std::string peer)
        : gate_(gate), budgeted_(budgeted), stranger_(stranger), peer_(std::move(peer)) {}
    BodyGate* gate_;
    std::size_t budgeted_;  // taken out of the budget
    bool stranger_;
    std::string peer_;         // of a stranger's body: the group it counts in
    std::size_t arrived_ = 0;  // of a stranger's body: counted in the strangers' bytes
  };

  // A place for a body of `declared` bytes (none: not declared) from the peer address group
  // `peer`, or nothing when it may not be read now.
  std::optional<Pass> enter(std::optional<std::size_t> declared, bool stranger,
                            const std::string& peer);

 private:
  // What a peer group's strangers hold; absent from the map when nothing.
  struct Held {
    std::size_t bodies = 0;
    std::size_t bytes = 0;  // arrived
  };

  bool arrive(const std::string& peer, std::size_t bytes);
  void leave(const Pass& pass);

  const std::size_t largest_;
  std::mutex mutex_;
  std::size_t budget_used_ = 0;
  std::size_t stranger_bytes_ = 0;  // arrived
  std::size_t strangers_ = 0;
  std::map<std::string, Held> peers_;
};

}  // namespace brindo::sync_server
