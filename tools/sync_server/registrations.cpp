/*
 * Keeps the times at which each peer made accounts and allows another while fewer than per_hour_
 * of them are under an hour old. Asking records nothing, so the check and the later made belong
 * under one hold of the owner's mutex, or two requests could both take the last slot.
 */
#include "sync_server/registrations.h"

#include <iterator>

namespace brindo::sync_server {
namespace {

constexpr std::int64_t kHourMs = std::int64_t{3600} * 1000;
// Every so many accounts made, the groups that made none within the hour are dropped.
constexpr std::size_t kSweepEvery = 1024;

// A time exactly an hour old goes: at 3600000, 0 is dropped and 1 stays.
void drop_older_than_an_hour(std::deque<std::int64_t>& times, std::int64_t now_ms) {
  while (!times.empty() && times.front() <= now_ms - kHourMs) times.pop_front();
}

}  // namespace

bool Registrations::allowed(const std::string& peer, std::int64_t now_ms) {
  if (per_hour_ == 0) return true;
  forget_old(peer, now_ms);
  const auto it = made_.find(peer);
  return it == made_.end() || it->second.size() < per_hour_;
}

void Registrations::made(const std::string& peer, std::int64_t now_ms) {
  if (per_hour_ == 0) return;
  made_[peer].push_back(now_ms);
  if (++since_sweep_ < kSweepEvery) return;
  since_sweep_ = 0;
  // forget_old reaches only a peer that asks again; this sweep drops the others.
  for (auto it = made_.begin(); it != made_.end();) {
    drop_older_than_an_hour(it->second, now_ms);
    it = it->second.empty() ? made_.erase(it) : std::next(it);
  }
}

void Registrations::forget_old(const std::string& peer, std::int64_t now_ms) {
  const auto it = made_.find(peer);
  if (it == made_.end()) return;
  drop_older_than_an_hour(it->second, now_ms);
  if (it->second.empty()) made_.erase(it);
}

}  // namespace brindo::sync_server
