#pragma once
// The sync protocol without HTTP: every call takes what the request carried (the account
// headers, the query values, the parsed JSON body) and gives the JSON body of a 200 answer, or
// the refusal (status and JSON body) to answer instead.
//
// One mutex guards the database; every call holds it for its whole database work, so each call
// is atomic. A large blob is written to its file (blob_files.h) before that, without the mutex,
// and only the short step that gives it its seq and names the file holds it; a pull reads such
// files after it has let the mutex go. A long poll releases the mutex while it waits, and is woken
// by every push and every change of membership or state of a space. Each account may have
// options.polls_per_account polls waiting, each peer address options.polls_per_address, the server
// max_waiting_polls(); a poll past any bound answers at once. Thread-safe.

#include <condition_variable>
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
#include "sync_server/pull_page.h"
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
  Checked<Json> wait(const Credentials& who, std::int64_t after,
                     const std::vector<SpacePosition>& spaces, const std::string& peer = {});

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

  // The long polls parked now: counted, and waiting for a change, their hold or the end. A poll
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
  // `register_new`, which creates it with the token it presented.
  Checked<void> authenticate(const Credentials& who, bool register_new);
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
  Checked<std::string> push_target(const Credentials& who, const std::optional<std::string>& space,
                                   bool is_file, std::size_t size);
  // The push's checks for a blob of `size` bytes about to go to a file, in a transaction rolled
  // back, so that a push bound to be refused writes no file: push_target's refusals.
  Checked<void> push_trial(const Credentials& who, const std::optional<std::string>& space,
                           bool is_file, std::size_t size);
  // A pull page's rows, with the mutex held (`stuck` and `replay` played); then, without it,
  // the files of those whose blob lies in one, opened.
  Result<std::vector<StoredBlob>> page_blobs(const std::string& log, std::int64_t after,
                                             PageFaults faults);
  Result<std::vector<PullPage::Item>> open_blob_files(std::vector<StoredBlob> page) const;
  // Wakes every long poll; call with the mutex held after a change that may answer one.
  void wake_waiters();
  // Counts one more waiting long poll of `account` from `peer`; false, counting nothing, when
  // the account, the peer or the server already has as many as allowed. Both with the mutex held.
  bool take_poll(const std::string& account, const std::string& peer);
  void give_back_poll(const std::string& account, const std::string& peer);

  std::unique_ptr<ServerDb> db_;
  BlobFiles files_;
  ServerOptions options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
  std::map<std::string, std::size_t> waiting_polls_;  // per account; absent when none
  std::map<std::string, std::size_t> peer_polls_;     // per peer group; absent when none
  std::size_t all_waiting_polls_ = 0;
};

}  // namespace brindo::sync_server
