#pragma once
// How many requests of one account the server answers at once, long polls apart (they have
// bounds of their own): an account that opens many pulls and never reads their answers holds a
// few serving threads, not all of them. A request past the bound is refused at once. Counted by
// the account the request names, before its credentials are checked: a request naming an
// account it cannot prove is refused (401) from its head, its small answer written at once, so
// it holds that account's place for no time. Thread-safe.

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace brindo::sync_server {

class AccountGate {
 public:
  explicit AccountGate(std::size_t per_account) : per_account_(per_account) {}

  // Counts one more request of `account`; false, counting nothing, when it has as many as
  // allowed already.
  bool enter(const std::string& account);
  void leave(const std::string& account);

 private:
  const std::size_t per_account_;
  std::mutex mutex_;
  std::map<std::string, std::size_t> in_flight_;  // absent when none
};

}  // namespace brindo::sync_server
