#pragma once
// The sync protocol without HTTP: every call takes what the request carried (the account
// headers, the query values, the parsed JSON body) and gives the JSON body of a 200 answer, or
// the refusal (status and JSON body) to answer instead.
//
// One mutex guards the database; every call holds it for its whole database work, so each call
// is atomic. A large blob is written to its file (blob_files.h) before that, without the mutex,
// and only the short step that gives it its seq and names the file holds it; a pull reads such
// files after it has let the mutex go. A long poll with nothing to tell takes a place to wait in
// (poll_places.h), which its caller parks without a thread; it is woken by a push to a log it
// watches and by a change of membership or state of a space it names, and then asked again.
// Each account may have options.polls_per_account polls waiting, each peer address
// options.polls_per_address, the server max_waiting_polls(); a poll past any bound answers at
// once. A push that would take the disk below options.min_free_bytes is refused before
// anything is written; every other call goes on. Thread-safe.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "sync_server/blob_files.h"
#include "sync_server/credentials.h"
#include "sync_server/poll_places.h"
#include "sync_server/pull_page.h"
#include "sync_server/registrations.h"
#include "sync_server/server_db.h"
#include "sync_server/server_options.h"

namespace brindo::sync_server {

struct Reply {
  int status = 200;
  Json body;
};

Reply error_reply(int status, std::string_view message);
// The reply of a database failure: 500; the cause goes to standard error, not to the caller.
Reply storage_failure(const Error& error);

// A value, or the reply that refuses the request.
template <class T>
using Checked = std::expected<T, Reply>;

// How a pull page is spoiled on purpose (see fault_plan.h).
struct PageFaults {
  bool corrupt = false;
  bool replay = false;
  bool stuck = false;
};

// What a pull says about the log's identity besides the page (see LogEpoch): the current
// opening's id, and for a caller that named only other openings the position from which it
// must read again (ServerDb::since_for).
struct LogMark {
  std::string id;
  std::optional<std::int64_t> since;
};

// One "s" part of a long poll: a space id and the caller's position in it.
struct SpacePosition {
  std::string space;
  std::int64_t after = 0;
};

// What a long poll comes to: its answer, or a place to wait in until the place is woken or its
// hold ends, when the poll is to be asked again with the place.
struct PollOutcome {
  Json answer;
  std::shared_ptr<PollPlace> wait;
};

class PushedBlob;

class SyncService {
 public:
  SyncService(std::unique_ptr<ServerDb> db, BlobFiles files, const ServerOptions& options);

  // The logs. `space` absent means the account's own log.
  // `known` are the openings the caller names (newest first); `mark` receives what it is told.
  // The page's text is made as it is written (pull_page.h); pull_json gives it whole.
  Checked<std::unique_ptr<PullPage>> pull(const Credentials& who,
                                          const std::optional<std::string>& space,
                                          std::int64_t after, PageFaults faults = {},
                                          std::span<const NamedOpening> known = {},
                                          LogMark* mark = nullptr);
  Checked<Json> pull_json(const Credentials& who, const std::optional<std::string>& space,
                          std::int64_t after, PageFaults faults = {});
  // A blob for push() to be given its bytes as they arrive (pushed_blob.h); `declared`, the
  // body's length when its request says it, is what the checks before its file count.
  PushedBlob incoming_blob(const Credentials& who, const std::optional<std::string>& space,
                           bool is_file, std::optional<std::size_t> declared);
  Checked<Json> push(const Credentials& who, const std::optional<std::string>& space, bool is_file,
                     PushedBlob& blob);
  Checked<Json> push(const Credentials& who, const std::optional<std::string>& space, bool is_file,
                     std::string_view body);
  // `peer`: the caller's address group (peer_group.h), whose polls are bounded as well.
  // `place`: the place the poll was given before, when it is asked again.
  Checked<PollOutcome> wait(const Credentials& who, std::int64_t after,
                            const std::vector<SpacePosition>& spaces, const std::string& peer,
                            std::shared_ptr<PollPlace> place);

  // The share calls; `body` is the request's JSON.
  Checked<Json> share_create(const Credentials& who, const Json& body);
  Checked<Json> share_invite(const Credentials& who, const Json& body);
  Checked<Json> share_peek(const Json& body);
  Checked<Json> share_join(const Credentials& who, const Json& body);
  Checked<Json> share_leave(const Credentials& who, const Json& body);
  Checked<Json> share_close(const Credentials& who, const Json& body);
  Checked<Json> share_members(const Credentials& who, const Json& body);
  Checked<Json> share_remove(const Credentials& who, const Json& body);

  // What the head of a request with a body must show before the body is read: account headers
  // that hold (401 when missing, malformed or not the account's token; 404 "no such account"
  // for an account the server has not seen, unless `registers` and no `space` is named, as for
  // the first push to an account's own log), and for a `space` named by a valid id, membership
  // (403). The call itself checks all of it again. True for a known account, false for one
  // that the push would register.
  Checked<bool> admit(const Credentials& who, const std::optional<std::string>& space,
                      bool registers);

  // Ends every long poll at once (answering "not changed") and makes new ones return at once.
  void shut_down();

  // The long polls waiting now: counted, and waiting for a change, their hold or the end. A poll
  // counted here is past its first look at the logs, so any change from now on wakes it.
  std::size_t waiting_polls();

  // The id of the database's current opening (LogEpoch), fixed while the server runs.
  const std::string& log_id() const { return db_->epoch().id; }

 private:
  using Lock = std::unique_lock<std::mutex>;

  // Checks the account headers: true for a known account whose token they carry, false for an
  // account the server has not seen; 401 when they are missing, malformed or carry another
  // token.
  Checked<bool> known_account(const Credentials& who);
  // Checks the account headers: 401 when they are missing, malformed or the token does not
  // belong to the account; 404 "no such account" for an account the server has not seen, unless
  // `register_new`, which creates it with the token it presented (true then), or 429 when its
  // address group made as many accounts within the hour as it may.
  Checked<bool> authenticate(const Credentials& who, bool register_new);
  // 429 when `who`'s address group may make no more accounts now.
  Checked<void> may_register(const Credentials& who);
  // The space `id` when the caller is one of its members; else 403 "not shared with you", which
  // an unknown space gets too, so that nobody learns which spaces exist.
  Checked<SpaceRecord> member_space(const Credentials& who, const std::string& id);
  // The space `id` when the caller owns it; 403 otherwise.
  Checked<SpaceRecord> owned_space(const Credentials& who, const std::string& id);
  // The body's "space" member when it is a space id; else 400.
  static Checked<std::string> space_member(const Json& body);
  Result<bool> changed_since(const Credentials& who, std::int64_t after,
                             const std::vector<SpacePosition>& spaces);
  // The log a push goes to, once the caller may push there and `size` more bytes fit the quota:
  // 401/404 for the account (a first push to its own log registers it), 403 or 410 for the
  // space, 507 when full. With the mutex held, inside the push's transaction.
  // Besides, a push to a log whose owner is a new account (kNewAccountMs) is refused (507) when
  // the new accounts would store more than options.new_account_bytes together or the disk would
  // come within that much of its floor, `unwritten` of its bytes still to be written (a large
  // blob's file is on the disk before the push's last step). `registered` is set when the push
  // registers its account.
  Checked<std::string> push_target(const Credentials& who, const std::optional<std::string>& space,
                                   bool is_file, std::size_t size, std::size_t unwritten,
                                   bool* registered = nullptr);
  // The refusal of `size` more bytes for the new account `owner`, if any (see push_target).
  Checked<void> new_accounts_room(const std::string& owner, bool is_file, std::size_t size,
                                  std::size_t unwritten);
  // The push's checks for a blob of `size` bytes about to go to a file, in a transaction rolled
  // back, so that a push bound to be refused writes no file: push_target's refusals.
  Checked<void> push_trial(const Credentials& who, const std::optional<std::string>& space,
                           bool is_file, std::size_t size);
  // A pull page's rows, with the mutex held (`stuck` and `replay` played); then the files of
  // those whose blob lies in one, opened and checked (read later, as the page is sent, without
  // the mutex).
  Result<std::vector<StoredBlob>> page_blobs(const std::string& log, std::int64_t after,
                                             PageFaults faults);
  Result<std::vector<PullPage::Item>> open_blob_files(std::vector<StoredBlob> page) const;
  // True when storing `size` more bytes would leave less free disk than options.min_free_bytes
  // and `margin` more, where the database lies or where its blob files do.
  bool disk_short_of(std::size_t size, std::int64_t margin = 0) const;
  // The refusal of a push that finds the disk below its floor: 507, "attachment space full" for
  // a file as for a full quota, since that is what the devices look for to pause their uploads.
  static Reply disk_full_reply(bool is_file);
  // The reply of a push whose write failed: 507 when the disk has come below its floor (it
  // filled meanwhile), else the storage failure.
  Reply write_failure(const Error& error, bool is_file) const;
  // Wakes the long polls that watch `log`; call with the mutex held after a change to it (or,
  // for a space, to its members or state) that may answer one.
  void wake_waiters(const std::string& log);

  std::unique_ptr<ServerDb> db_;
  BlobFiles files_;
  ServerOptions options_;
  std::mutex mutex_;
  bool stopping_ = false;
  PollPlaces polls_;
  Registrations registrations_;  // guarded by mutex_
};

}  // namespace brindo::sync_server
