/*
 * Holds the checks and refusals that the service's calls are built from. A call takes the mutex,
 * has the account headers checked against the stored token hash, then for a space has membership
 * checked, and only then touches its data; the first refusal travels back to the caller as a
 * Reply. Most helpers here expect the mutex to be held already, while admit and shut_down take it
 * themselves. Pushes also depend on the free disk measured here, and changes to a log wake the
 * polls parked on it.
 */
#include "sync_server/sync_service.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>

#include "sync_server/service_try.h"

namespace brindo::sync_server {

Reply error_reply(int status, std::string_view message) {
  return Reply{status, Json{{"error", std::string(message)}}};
}

Reply storage_failure(const Error& error) {
  std::fprintf(stderr, "brindo-sync-server: %s\n", error.full().c_str());
  return error_reply(500, "the sync server could not read or write its storage");
}

SyncService::SyncService(std::unique_ptr<ServerDb> db, BlobFiles files,
                         const ServerOptions& options)
    : db_(std::move(db)),
      files_(std::move(files)),
      options_(options),
      polls_(options.polls_per_account, options.polls_per_address, max_waiting_polls(options)),
      registrations_(options.accounts_per_address) {}

Checked<bool> SyncService::known_account(const Credentials& who) {
  if (!is_account_id(who.account) || !is_auth_token(who.token))
    return std::unexpected(error_reply(401, "missing or malformed account credentials"));
  const auto stored = STORE_TRY(db_->account_token_hash(who.account));
  if (!stored) return false;
  // The database holds only the token's hash, so the presented token is hashed before comparing.
  if (!same_secret(*stored, secret_hash(who.token)))
    return std::unexpected(error_reply(401, "this token does not belong to the account"));
  return true;
}

Checked<void> SyncService::may_register(const Credentials& who) {
  if (registrations_.allowed(who.peer, options_.clock->now_ms())) return {};
  return std::unexpected(
      error_reply(429, "too many new accounts from this address; try again in an hour"));
}

// The result reads the other way round from known_account: true means the account was created just
// now, false that it existed.
Checked<bool> SyncService::authenticate(const Credentials& who, bool register_new) {
  if (CHECK_TRY(known_account(who))) return false;
  if (!register_new) return std::unexpected(error_reply(404, "no such account"));
  CHECK_TRY(may_register(who));
  STORE_TRY(db_->insert_account(who.account, secret_hash(who.token), options_.clock->now_ms()));
  return true;
}

Checked<bool> SyncService::admit(const Credentials& who, const std::optional<std::string>& space,
                                 bool registers) {
  // The mutex is not recursive, so admit must not be called by code that holds it.
  Lock lock(mutex_);
  if (!CHECK_TRY(known_account(who))) {
    if (!registers || space) return std::unexpected(error_reply(404, "no such account"));
    CHECK_TRY(may_register(who));
    return false;
  }
  if (space && is_space_id(*space)) CHECK_TRY(member_space(who, *space));
  return true;
}

Checked<std::string> SyncService::space_member(const Json& body) {
  if (body.is_object())
    if (const auto it = body.find("space");
        it != body.end() && it->is_string() && is_space_id(it->get<std::string>()))
      return it->get<std::string>();
  return std::unexpected(error_reply(400, "the body needs \"space\": a space id"));
}

Checked<SpaceRecord> SyncService::member_space(const Credentials& who, const std::string& id) {
  // Membership is asked only for a space that exists. Whether the space is closed is left to the
  // caller, which must look at the record's closed.
  const auto space = STORE_TRY(db_->find_space(id));
  if (!space || !STORE_TRY(db_->is_member(id, who.account)))
    return std::unexpected(error_reply(403, "not shared with you"));
  return *space;
}

bool SyncService::disk_short_of(std::size_t size, std::int64_t margin) const {
  const auto free_bytes = [this](const std::filesystem::path& path) -> std::int64_t {
    if (options_.free_disk_bytes) return options_.free_disk_bytes(path);
    struct statvfs fs {};
    // A folder that cannot be asked is taken as having room: its writes will tell.
    if (::statvfs(path.c_str(), &fs) != 0) return INT64_MAX;
    // Clamped before the cast, so a huge file system cannot turn into a negative count.
    return static_cast<std::int64_t>(std::min<unsigned long long>(
        static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize, INT64_MAX));
  };
  const std::filesystem::path db_folder = options_.db_path.parent_path();
  // The database and its blob files may lie on different disks; the fuller one decides. A bare
  // file name has an empty parent, which stands for the current folder.
  const std::int64_t free_bytes_now =
      std::min(free_bytes(db_folder.empty() ? "." : db_folder), free_bytes(files_.folder()));
  // With 120 bytes free, a floor of 100 and no margin, 30 more leave 90 and the disk is short; 20
  // more leave exactly 100, which still passes.
  return free_bytes_now - static_cast<std::int64_t>(size) < options_.min_free_bytes + margin;
}

Reply SyncService::disk_full_reply(bool is_file) {
  return error_reply(507, is_file ? "attachment space full" : "the sync server's disk is full");
}

Reply SyncService::write_failure(const Error& error, bool is_file) const {
  // Asks the disk afresh after the failure, with size 0 as the write is over. Both ways log the
  // cause once, since storage_failure prints it itself.
  if (!disk_short_of(0)) return storage_failure(error);
  std::fprintf(stderr, "brindo-sync-server: %s\n", error.full().c_str());
  return disk_full_reply(is_file);
}

void SyncService::wake_waiters(const std::string& log) { polls_.wake(log); }

std::size_t SyncService::waiting_polls() { return polls_.count(); }

void SyncService::shut_down() {
  Lock lock(mutex_);
  // Set before the waking, because a woken poll is asked again and must then find the server
  // stopping.
  stopping_ = true;
  polls_.wake_all();
}

}  // namespace brindo::sync_server
