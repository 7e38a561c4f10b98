#pragma once
// How many accounts each peer address group (peer_group.h) made in the last hour, so that one
// client cannot make accounts without end (each may store up to its quotas). Kept in memory: a
// restart forgets it, which gives a client one more hour's worth at most. Not thread-safe: its
// owner (SyncService) guards it with its mutex.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace brindo::sync_server {

class Registrations {
 public:
  // `per_hour` 0: no bound.
  explicit Registrations(std::size_t per_hour) : per_hour_(per_hour) {}

  // True when `peer` may make one more account at `now_ms`.
  bool allowed(const std::string& peer, std::int64_t now_ms);
  // Counts an account made by `peer` at `now_ms`.
  void made(const std::string& peer, std::int64_t now_ms);

 private:
  // Drops what is an hour old or older for `peer`.
  void forget_old(const std::string& peer, std::int64_t now_ms);

  const std::size_t per_hour_;
  std::map<std::string, std::deque<std::int64_t>> made_;  // times, oldest first
  std::size_t since_sweep_ = 0;
};

}  // namespace brindo::sync_server
