#pragma once
// The sync server's storage: one SQLite file holding the accounts, the append-only blob logs
// (one per account and one per shared space), the spaces with their members, and the invites.
//
// A ServerDb is not thread-safe: its owner (SyncService) serialises every call. Each method is
// one statement or a few; callers that need several steps to be atomic wrap them in a DbTxn.
// Every failure is an error value carrying SQLite's message.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"

struct sqlite3;

namespace brindo::sync_server {

// The name of a log in the blobs table: "a:" + account id, or "s:" + space id.
std::string account_log(std::string_view account);
std::string space_log(std::string_view space);

struct StoredBlob {
  std::int64_t seq = 0;
  std::string device;
  std::string data;  // the sealed bytes, raw; empty while they lie in `file`
  std::string file;  // the blob file holding the bytes (blob_files.h), or empty
  std::int64_t size = 0;
};

// One opening of the database: a random id, and its number in this file's order of openings.
// A file restored from an older copy forgets the openings after the copy was made and gives
// their seqs again, but under the id of a new opening, so that (id, seq) never names two
// different blobs.
struct LogEpoch {
  std::int64_t n = 0;
  std::string id;
};

// An opening a reader names, and the position past which what the reader holds may come from
// that opening: where it began reading under it (nothing when the reader does not say).
struct NamedOpening {
  std::string id;
  std::optional<std::int64_t> from;
};

// A row whose bytes lie in a blob file.
struct NamedBlobFile {
  std::string log;
  std::int64_t seq = 0;
  std::string file;
  std::int64_t size = 0;
  bool is_file = false;  // an attachment, not a change batch
};

struct SpaceRecord {
  std::string id;
  std::string owner;  // account id of the creator
  bool closed = false;
};

struct MemberRecord {
  std::string account;
  std::int64_t joined_ms = 0;
};

struct InviteRecord {
  std::string space;
  std::string wrapped;  // raw bytes of the sealed invite
  std::int64_t expires_ms = 0;
  std::optional<std::string> used_by;  // account that joined with it
};

class ServerDb {
 public:
  // Opens (creating when absent) the database at `path` and brings its schema up. When that
  // fails, as on a full disk without SQLite's shared-memory file, it tries once more holding
  // the file alone (SQLite's exclusive locking mode) and gives the first failure if that fails.
  static Result<std::unique_ptr<ServerDb>> open(const std::filesystem::path& path);
  ~ServerDb();
  ServerDb(const ServerDb&) = delete;
  ServerDb& operator=(const ServerDb&) = delete;

  Status exec(std::string_view sql);
  // The value of a PRAGMA on this connection, as text ("2" for synchronous = FULL).
  Result<std::string> pragma_text(std::string_view name);

  // Accounts. The token is never stored, only its SHA-256.
  Result<std::optional<std::string>> account_token_hash(std::string_view account);
  Status insert_account(std::string_view account, std::string_view token_hash, std::int64_t now_ms);
  // When the account was made; nothing for an account not known.
  Result<std::optional<std::int64_t>> account_created_ms(std::string_view account);
  // What the accounts made after `since_ms` store together, files and change batches, in their
  // own logs and the logs of the spaces they created.
  Result<std::int64_t> stored_bytes_of_accounts_since(std::int64_t since_ms);

  // The opening that serves from now on (see LogEpoch); called once, right after open. Its row
  // is written at once when it can be; when that fails (a full disk), it serves all the same
  // and the row waits for record_epoch(), which every push calls before it writes: a seq is
  // only ever given under a recorded opening. Fails with the failure to write the row.
  Status start_epoch(std::string_view id, std::int64_t now_ms);
  // Writes the current opening's row when start_epoch could not; nothing once written. Call it
  // outside any transaction, so that a rollback cannot take back the row the opening counts on.
  Status record_epoch();
  const LogEpoch& epoch() const { return epoch_; }
  // For a reader of `log` that names the openings `known` (newest first) and not the current
  // one first: the position up to which the log holds everything that reader may have read or
  // pushed; seqs above it may have been given again since. Nothing when the reader names the
  // current opening first (or names none). Otherwise it is where the log stood when the opening
  // after the newest named one this file knows began, but no further than where the reader
  // began under a newer one it names that this file never saw (0 when it does not say), since
  // what it read under that one may have come from a copy this file never held; 0 when the file
  // knows none of them.
  Result<std::optional<std::int64_t>> since_for(std::string_view log,
                                                std::span<const NamedOpening> known);

  // Logs. Sequence numbers start at 1 and grow by one per blob in each log. The first append
  // to a log under an opening records the log's end at that moment (its base).
  Result<std::int64_t> last_seq(std::string_view log);
  // The bytes stored in the log as attachment files (`files`) or as change batches.
  Result<std::int64_t> stored_bytes(std::string_view log, bool files);
  // The bytes stored as attachment files (`files`) or as change batches by the account: in its
  // own log and in the logs of every space it created, which all count against one quota.
  Result<std::int64_t> account_stored_bytes(std::string_view account, bool files);
  // With `file` named, the blob's bytes lie in that blob file, and the row keeps only their
  // size: `size`, or the size of `data` when none is given.
  Result<std::int64_t> append_blob(std::string_view log, std::string_view device, bool is_file,
                                   std::string_view data, std::string_view file = {},
                                   std::optional<std::int64_t> size = {});
  // At most `max_items` blobs with seq > after, in increasing seq. The page stops before the
  // blob whose base64 text would take the page's total above `max_bytes`, or whose bytes kept
  // in its row would take theirs above `max_row_bytes`, but it always holds at least one blob
  // when any follows, so that a reader always moves forward.
  Result<std::vector<StoredBlob>> blobs_after(
      std::string_view log, std::int64_t after, std::int64_t max_bytes, std::int64_t max_items,
      std::int64_t max_row_bytes = std::numeric_limits<std::int64_t>::max());
  // The blob with the highest seq <= `seq`, if any.
  Result<std::optional<StoredBlob>> newest_blob_up_to(std::string_view log, std::int64_t seq);
  // Every row whose bytes lie in a blob file: its file's name and size.
  Result<std::vector<NamedBlobFile>> blob_files();
  // Removes the rows of `lost` (their files are gone), and makes each of their logs whole, for
  // readers of earlier openings, only up to just before its first lost blob (since_for): such a
  // reader reads again from there and sends again what it holds, so that what the lost blobs
  // carried comes back from the devices. Needs the opening's row (record_epoch).
  Status forget_blobs(std::span<const NamedBlobFile> lost);

  // Spaces and members.
  Result<std::optional<SpaceRecord>> find_space(std::string_view id);
  Status insert_space(std::string_view id, std::string_view owner, std::int64_t now_ms);
  Status close_space(std::string_view id);
  Result<bool> is_member(std::string_view space, std::string_view account);
  Status add_member(std::string_view space, std::string_view account, std::int64_t now_ms);
  Status remove_member(std::string_view space, std::string_view account);
  Result<std::vector<MemberRecord>> members(std::string_view space);

  // Invites, keyed by the SHA-256 of their token.
  Status insert_invite(std::string_view token_hash, std::string_view space,
                       std::string_view wrapped, std::int64_t now_ms, std::int64_t expires_ms);
  Result<std::optional<InviteRecord>> find_invite(std::string_view token_hash);
  Status mark_invite_used(std::string_view token_hash, std::string_view account,
                          std::int64_t now_ms);

 private:
  // With `alone`, in SQLite's exclusive locking mode, which needs no shared-memory file.
  static Result<std::unique_ptr<ServerDb>> open_with(const std::filesystem::path& path, bool alone);
  explicit ServerDb(sqlite3* db) : db_(db) {}
  sqlite3* db_;
  LogEpoch epoch_;  // n is 0 until its row is written
  std::int64_t epoch_started_ms_ = 0;
};

// An IMMEDIATE transaction that rolls back unless committed.
class DbTxn {
 public:
  static Result<DbTxn> begin(ServerDb& db);
  DbTxn(DbTxn&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  DbTxn& operator=(DbTxn&&) = delete;
  ~DbTxn();
  Status commit();

 private:
  explicit DbTxn(ServerDb& db) : db_(&db) {}
  ServerDb* db_;
};

// The size in bytes of `n` raw bytes written as padded base64.
constexpr std::int64_t base64_size(std::int64_t n) { return (n + 2) / 3 * 4; }

}  // namespace brindo::sync_server
