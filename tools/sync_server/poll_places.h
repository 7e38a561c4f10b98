#pragma once
// The places of long polls that wait. A waiting poll holds no serving thread: its connection is
// parked (net::DeadlineServer::park) with its PollPlace, which counts it against its account,
// its peer address group and the server until the poll ends, however it ends (its client
// closing the connection too). A change to a log wakes the places that watch that log, and the
// poll is then served again. Thread-safe.

#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "net/head_waiter.h"

namespace brindo::sync_server {

class PollPlaces;

// One waiting poll's place; given back when the last holder lets it go.
class PollPlace final : public net::ParkedState, public std::enable_shared_from_this<PollPlace> {
 public:
  using Clock = std::chrono::steady_clock;

  ~PollPlace() override;
  // The end of the poll's hold.
  Clock::time_point until() const { return until_; }

 private:
  friend class PollPlaces;
  PollPlace(PollPlaces& places, std::string account, std::string peer,
            std::vector<std::string> logs, Clock::time_point until)
      : places_(places),
        account_(std::move(account)),
        peer_(std::move(peer)),
        logs_(std::move(logs)),
        until_(until) {}

  PollPlaces& places_;
  const std::string account_;
  const std::string peer_;
  const std::vector<std::string> logs_;  // the logs whose changes wake it
  const Clock::time_point until_;
};

class PollPlaces {
 public:
  // `per_peer` 0: no bound per peer.
  PollPlaces(std::size_t per_account, std::size_t per_peer, std::size_t all)
      : per_account_(per_account), per_peer_(per_peer), all_(all) {}

  // A place for a poll of `account` from the peer group `peer` that a change to any of `logs`
  // wakes, held until `until`; nullptr when the account, the peer or the server has as many
  // places as allowed. The place watches its logs from this call on.
  std::shared_ptr<PollPlace> take(const std::string& account, const std::string& peer,
                                  std::vector<std::string> logs,
                                  PollPlace::Clock::time_point until);
  // Wakes the places that watch `log`, or every place.
  void wake(const std::string& log);
  void wake_all();
  // The places held now.
  std::size_t count();

 private:
  friend class PollPlace;
  void give_back(PollPlace& place);
  // With the mutex held: the places among `places` still held, to be woken without it.
  static void collect(const std::set<PollPlace*>& places,
                      std::vector<std::shared_ptr<PollPlace>>& out);

  const std::size_t per_account_;
  const std::size_t per_peer_;
  const std::size_t all_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> accounts_;  // places per account; absent when none
  std::map<std::string, std::size_t> peers_;     // places per peer group; absent when none
  std::size_t held_ = 0;
  std::map<std::string, std::set<PollPlace*>> watching_;  // by log
};

}  // namespace brindo::sync_server
