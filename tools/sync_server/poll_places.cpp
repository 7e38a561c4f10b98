/*
 * Counts waiting polls per account, per peer and in total, and indexes them by the logs they
 * watch. Taking a place checks the bounds and registers it under one lock, and the place's
 * destructor undoes that, so the PollPlaces must outlive the places it gave. The index holds raw
 * pointers; waking turns them into owning ones under the mutex.
 */
#include "sync_server/poll_places.h"

namespace brindo::sync_server {
namespace {

std::size_t count_of(const std::map<std::string, std::size_t>& counts, const std::string& key) {
  const auto it = counts.find(key);
  return it == counts.end() ? 0 : it->second;
}

void count_down(std::map<std::string, std::size_t>& counts, const std::string& key) {
  // The key must be present, as it is for a place that take counted. Erasing at zero keeps the
  // maps as small as the set of places held.
  if (const auto it = counts.find(key); --it->second == 0) counts.erase(it);
}

}  // namespace

PollPlace::~PollPlace() { places_.give_back(*this); }

std::shared_ptr<PollPlace> PollPlaces::take(const std::string& account, const std::string& peer,
                                            std::vector<std::string> logs,
                                            PollPlace::Clock::time_point until) {
  const std::lock_guard lock(mutex_);
  // A bound of 0 for accounts or for the server refuses every poll; only the peer bound reads 0 as
  // no bound.
  if (count_of(accounts_, account) >= per_account_ ||
      (per_peer_ > 0 && count_of(peers_, peer) >= per_peer_) || held_ >= all_)
    return nullptr;
  std::shared_ptr<PollPlace> place(new PollPlace(*this, account, peer, std::move(logs), until));
  ++accounts_[account];
  ++peers_[peer];
  ++held_;
  for (const std::string& log : place->logs_) watching_[log].insert(place.get());
  return place;
}

void PollPlaces::give_back(PollPlace& place) {
  const std::lock_guard lock(mutex_);
  --held_;
  count_down(accounts_, place.account_);
  count_down(peers_, place.peer_);
  for (const std::string& log : place.logs_) {
    const auto it = watching_.find(log);
    // A log listed twice in logs_ may have lost its entry on the first pass.
    if (it == watching_.end()) continue;
    it->second.erase(&place);
    if (it->second.empty()) watching_.erase(it);
  }
}

void PollPlaces::collect(const std::set<PollPlace*>& places,
                         std::vector<std::shared_ptr<PollPlace>>& out) {
  // A place whose last holder is letting it go waits for the mutex to leave the set: it is
  // skipped here.
  for (PollPlace* place : places)
    if (auto held = place->weak_from_this().lock()) out.push_back(std::move(held));
}

void PollPlaces::wake(const std::string& log) {
  // Declared outside the lock's scope: if one of these pointers ends up the last holder, its
  // destructor calls give_back, which locks the same mutex and would deadlock inside it.
  std::vector<std::shared_ptr<PollPlace>> woken;
  {
    const std::lock_guard lock(mutex_);
    if (const auto it = watching_.find(log); it != watching_.end()) collect(it->second, woken);
  }
  for (const auto& place : woken) place->wake();
}

void PollPlaces::wake_all() {
  std::vector<std::shared_ptr<PollPlace>> woken;
  {
    const std::lock_guard lock(mutex_);
    // A place that watches several logs is collected once for each, so its wake can run more than
    // once.
    for (const auto& [log, places] : watching_) collect(places, woken);
  }
  for (const auto& place : woken) place->wake();
}

std::size_t PollPlaces::count() {
  const std::lock_guard lock(mutex_);
  return held_;
}

}  // namespace brindo::sync_server
