/*
 * Counts requests per account under one mutex; a true enter needs one leave, a refused one none.
 */
#include "sync_server/account_gate.h"

namespace brindo::sync_server {

bool AccountGate::enter(const std::string& account) {
  const std::lock_guard lock(mutex_);
  std::size_t& mine = in_flight_[account];
  if (mine >= per_account_) return false;
  ++mine;
  return true;
}

void AccountGate::leave(const std::string& account) {
  const std::lock_guard lock(mutex_);
  // Erasing at zero keeps finished accounts from piling up in the map.
  if (const auto it = in_flight_.find(account); it != in_flight_.end() && --it->second == 0)
    in_flight_.erase(it);
}

}  // namespace brindo::sync_server
