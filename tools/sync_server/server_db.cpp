#include "sync_server/server_db.h"

#include <sqlite3.h>

#include <algorithm>

namespace brindo::sync_server {
namespace {

constexpr std::string_view kSchema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id TEXT PRIMARY KEY,
  token_hash BLOB NOT NULL,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS logs (
  log TEXT PRIMARY KEY,
  last_seq INTEGER NOT NULL,
  file_bytes INTEGER NOT NULL,
  batch_bytes INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS blobs (
  log TEXT NOT NULL,
  seq INTEGER NOT NULL,
  device TEXT NOT NULL,
  is_file INTEGER NOT NULL,
  size INTEGER NOT NULL,
  data BLOB NOT NULL,
  file TEXT,
  UNIQUE (log, seq)
);
CREATE TABLE IF NOT EXISTS spaces (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  closed INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS spaces_by_owner ON spaces (owner);
CREATE INDEX IF NOT EXISTS accounts_by_age ON accounts (created_ms);
CREATE TABLE IF NOT EXISTS members (
  space TEXT NOT NULL,
  account TEXT NOT NULL,
  joined_ms INTEGER NOT NULL,
  PRIMARY KEY (space, account)
);
CREATE TABLE IF NOT EXISTS epochs (
  n INTEGER PRIMARY KEY AUTOINCREMENT,
  id TEXT NOT NULL UNIQUE,
  started_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS log_bases (
  log TEXT NOT NULL,
  epoch INTEGER NOT NULL,
  base INTEGER NOT NULL,
  PRIMARY KEY (log, epoch)
);
CREATE TABLE IF NOT EXISTS invites (
  token_hash BLOB PRIMARY KEY,
  space TEXT NOT NULL,
  wrapped BLOB NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  used_by TEXT,
  used_ms INTEGER
);
)sql";

// Databases made before change batches were counted get the column, filled from their blobs.
constexpr std::string_view kCountBatches = R"sql(
BEGIN IMMEDIATE;
ALTER TABLE logs ADD COLUMN batch_bytes INTEGER NOT NULL DEFAULT 0;
UPDATE logs SET batch_bytes =
  (SELECT coalesce(sum(size), 0) FROM blobs WHERE blobs.log = logs.log AND is_file = 0);
COMMIT;
)sql";

// Databases made before large blobs were kept as files get the column that names the file.
constexpr std::string_view kNameBlobFiles = "ALTER TABLE blobs ADD COLUMN file TEXT";

// One prepared statement, finalised when it goes away. Text and blob arguments are bound as
// transient copies, so the views passed in need not outlive the call (but for blob_in_place).
class Stmt {
 public:
  Stmt(sqlite3* db, std::string_view sql) : db_(db) {
    rc_ = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  }
  ~Stmt() { sqlite3_finalize(stmt_); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;

  Stmt& text(int i, std::string_view v) {
    if (ok())
      rc_ = sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Stmt& blob(int i, std::string_view v) {
    if (ok()) rc_ = sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_TRANSIENT);
    return *this;
  }
  // A blob bound where it lies, not copied: `v` must outlive the statement. For request bodies
  // of up to the largest body size, whose copy would double what a push holds.
  Stmt& blob_in_place(int i, std::string_view v) {
    if (ok()) rc_ = sqlite3_bind_blob64(stmt_, i, v.data(), v.size(), SQLITE_STATIC);
    return *this;
  }
  Stmt& integer(int i, std::int64_t v) {
    if (ok()) rc_ = sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }

  // Steps once: true when a row is ready, false when done.
  Result<bool> step() {
    if (!ok()) return error();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    return error();
  }
  Status run() {
    BRINDO_TRY(step());
    return {};
  }

  std::int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool is_null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  std::string bytes(int col) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, col));
    const int n = sqlite3_column_bytes(stmt_, col);
    return p ? std::string(p, static_cast<std::size_t>(n)) : std::string();
  }

 private:
  // False once preparing or binding failed.
  bool ok() const { return rc_ == SQLITE_OK; }
  std::unexpected<Error> error() const {
    return fail(std::string("sync server database: ") + sqlite3_errmsg(db_));
  }

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

}  // namespace

std::string account_log(std::string_view account) { return "a:" + std::string(account); }
std::string space_log(std::string_view space) { return "s:" + std::string(space); }

Result<std::unique_ptr<ServerDb>> ServerDb::open(const std::filesystem::path& path) {
  auto db = open_with(path, false);
  if (db) return db;
  // A full disk has no room for SQLite's shared-memory file, which goes at a clean stop: in the
  // exclusive locking mode the index it holds lives in this process's memory instead, and the
  // database opens all the same. Only then, since other readers of the file (a backup) must
  // then wait for the server's end.
  if (auto alone = open_with(path, true)) return alone;
  return db;
}

Result<std::unique_ptr<ServerDb>> ServerDb::open_with(const std::filesystem::path& path,
                                                      bool alone) {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(path.string().c_str(), &raw,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<ServerDb> db(new ServerDb(raw));
  if (rc != SQLITE_OK)
    return fail("cannot open the sync server database " + path.string() + ": " +
                (raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  sqlite3_busy_timeout(raw, 5000);
  if (alone) BRINDO_TRY(db->exec("PRAGMA locking_mode = EXCLUSIVE"));
  // FULL: every commit is on the disk before the push is answered, so a sequence number a
  // device was given, and then relies on, is never lost or handed out again by a power cut.
  BRINDO_TRY(db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;"));
  BRINDO_TRY(db->exec(kSchema));
  const auto has_column = [raw](std::string_view table, std::string_view name) -> Result<bool> {
    Stmt column(raw, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2");
    return column.text(1, table).text(2, name).step();
  };
  if (!BRINDO_TRY(has_column("logs", "batch_bytes"))) BRINDO_TRY(db->exec(kCountBatches));
  if (!BRINDO_TRY(has_column("blobs", "file"))) BRINDO_TRY(db->exec(kNameBlobFiles));
  return db;
}

ServerDb::~ServerDb() { sqlite3_close_v2(db_); }

Status ServerDb::exec(std::string_view sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return fail("sync server database: " + text);
  }
  return {};
}

Result<std::string> ServerDb::pragma_text(std::string_view name) {
  Stmt s(db_, "PRAGMA " + std::string(name));
  if (!BRINDO_TRY(s.step()))
    return fail("sync server database: no value for PRAGMA " + std::string(name));
  return s.bytes(0);
}

Result<std::optional<std::string>> ServerDb::account_token_hash(std::string_view account) {
  Stmt s(db_, "SELECT token_hash FROM accounts WHERE id = ?1");
  s.text(1, account);
  if (!BRINDO_TRY(s.step())) return std::optional<std::string>();
  return std::optional<std::string>(s.bytes(0));
}

Status ServerDb::insert_account(std::string_view account, std::string_view token_hash,
                                std::int64_t now_ms) {
  Stmt s(db_, "INSERT INTO accounts (id, token_hash, created_ms) VALUES (?1, ?2, ?3)");
  return s.text(1, account).blob(2, token_hash).integer(3, now_ms).run();
}

Result<std::optional<std::int64_t>> ServerDb::account_created_ms(std::string_view account) {
  Stmt s(db_, "SELECT created_ms FROM accounts WHERE id = ?1");
  s.text(1, account);
  if (!BRINDO_TRY(s.step())) return std::optional<std::int64_t>();
  return std::optional<std::int64_t>(s.int64(0));
}

Result<std::int64_t> ServerDb::stored_bytes_of_accounts_since(std::int64_t since_ms) {
  Stmt s(db_,
         "SELECT coalesce(sum(file_bytes + batch_bytes), 0) FROM logs WHERE log IN "
         "(SELECT 'a:' || id FROM accounts WHERE created_ms > ?1) OR log IN "
         "(SELECT 's:' || spaces.id FROM spaces JOIN accounts ON accounts.id = spaces.owner "
         "WHERE accounts.created_ms > ?1)");
  s.integer(1, since_ms);
  return BRINDO_TRY(s.step()) ? s.int64(0) : 0;
}

Result<std::int64_t> ServerDb::last_seq(std::string_view log) {
  Stmt s(db_, "SELECT last_seq FROM logs WHERE log = ?1");
  s.text(1, log);
  return BRINDO_TRY(s.step()) ? s.int64(0) : 0;
}

Result<std::int64_t> ServerDb::stored_bytes(std::string_view log, bool files) {
  Stmt s(db_, files ? "SELECT file_bytes FROM logs WHERE log = ?1"
                    : "SELECT batch_bytes FROM logs WHERE log = ?1");
  s.text(1, log);
  return BRINDO_TRY(s.step()) ? s.int64(0) : 0;
}

Result<std::int64_t> ServerDb::account_stored_bytes(std::string_view account, bool files) {
  Stmt s(db_, std::string("SELECT coalesce(sum(") + (files ? "file_bytes" : "batch_bytes") +
                  "), 0) FROM logs WHERE log = 'a:' || ?1 OR log IN "
                  "(SELECT 's:' || id FROM spaces WHERE owner = ?1)");
  s.text(1, account);
  return BRINDO_TRY(s.step()) ? s.int64(0) : 0;
}

Status ServerDb::start_epoch(std::string_view id, std::int64_t now_ms) {
  epoch_ = LogEpoch{0, std::string(id)};
  epoch_started_ms_ = now_ms;
  return record_epoch();
}

Status ServerDb::record_epoch() {
  if (epoch_.n != 0) return {};
  Stmt s(db_, "INSERT INTO epochs (id, started_ms) VALUES (?1, ?2) RETURNING n");
  s.text(1, epoch_.id).integer(2, epoch_started_ms_);
  if (!BRINDO_TRY(s.step())) return fail("sync server database: no epoch number");
  const std::int64_t n = s.int64(0);
  BRINDO_TRY(s.step());
  epoch_.n = n;
  return {};
}

Result<std::optional<std::int64_t>> ServerDb::since_for(std::string_view log,
                                                        std::span<const NamedOpening> known) {
  if (known.empty() || known.front().id == epoch_.id) return std::optional<std::int64_t>();
  // What the reader holds from the openings it names before the one found lies past the least
  // of their starting points.
  std::optional<std::int64_t> cap;
  std::optional<std::int64_t> seen;
  for (const NamedOpening& opening : known) {
    Stmt find(db_, "SELECT n FROM epochs WHERE id = ?1");
    find.text(1, opening.id);
    if (BRINDO_TRY(find.step())) {
      seen = find.int64(0);
      break;
    }
    const std::int64_t from = std::max<std::int64_t>(opening.from.value_or(0), 0);
    cap = cap ? std::min(*cap, from) : from;
  }
  // None of them is in this file: the reader may have read anything, from the start.
  if (!seen) return std::optional<std::int64_t>(0);
  std::int64_t held = 0;
  // An opening whose row is not written yet comes after every one the file holds.
  if (epoch_.n != 0 && *seen >= epoch_.n) {
    // The current opening, named after others: it holds all it gave.
    held = BRINDO_TRY(last_seq(log));
  } else {
    // The log's end when the opening after the one found began: what that opening found is all
    // that is left of what the reader may have read under the one found.
    // The least of the later ones: an opening that forgot blobs (forget_blobs) gives a base
    // below those before it.
    Stmt base(db_,
              "SELECT base FROM log_bases WHERE log = ?1 AND epoch > ?2 ORDER BY base LIMIT 1");
    base.text(1, log).integer(2, *seen);
    held = BRINDO_TRY(base.step()) ? base.int64(0) : BRINDO_TRY(last_seq(log));
  }
  return std::optional<std::int64_t>(cap ? std::min(*cap, held) : held);
}

Result<std::int64_t> ServerDb::append_blob(std::string_view log, std::string_view device,
                                           bool is_file, std::string_view data,
                                           std::string_view file,
                                           std::optional<std::int64_t> blob_size) {
  if (epoch_.n == 0) return fail("sync server database: this opening has no row yet");
  const std::int64_t size = blob_size.value_or(static_cast<std::int64_t>(data.size()));
  Stmt base(db_,
            "INSERT OR IGNORE INTO log_bases (log, epoch, base) "
            "VALUES (?1, ?2, COALESCE((SELECT last_seq FROM logs WHERE log = ?1), 0))");
  BRINDO_TRY(base.text(1, log).integer(2, epoch_.n).run());
  Stmt head(db_,
            "INSERT INTO logs (log, last_seq, file_bytes, batch_bytes) VALUES (?1, 1, ?2, ?3) "
            "ON CONFLICT (log) DO UPDATE SET last_seq = last_seq + 1, "
            "file_bytes = file_bytes + ?2, batch_bytes = batch_bytes + ?3 RETURNING last_seq");
  head.text(1, log).integer(2, is_file ? size : 0).integer(3, is_file ? 0 : size);
  if (!BRINDO_TRY(head.step())) return fail("sync server database: no sequence number");
  const std::int64_t seq = head.int64(0);
  BRINDO_TRY(head.step());
  Stmt s(db_,
         "INSERT INTO blobs (log, seq, device, is_file, size, data, file) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, NULLIF(?7, ''))");
  s.text(1, log).integer(2, seq).text(3, device).integer(4, is_file ? 1 : 0).integer(5, size);
  // A row whose bytes lie in a file holds an empty blob (not NULL) in their place.
  BRINDO_TRY(s.blob_in_place(6, file.empty() ? data : std::string_view("")).text(7, file).run());
  return seq;
}

Result<std::vector<StoredBlob>> ServerDb::blobs_after(std::string_view log, std::int64_t after,
                                                      std::int64_t max_bytes,
                                                      std::int64_t max_items,
                                                      std::int64_t max_row_bytes) {
  // The size column is read before the data, so a blob left out of the page is never loaded.
  Stmt s(db_,
         "SELECT seq, device, size, data, file FROM blobs WHERE log = ?1 AND seq > ?2 "
         "ORDER BY seq LIMIT ?3");
  s.text(1, log).integer(2, after).integer(3, max_items);
  std::vector<StoredBlob> page;
  std::int64_t total = 0;
  std::int64_t in_rows = 0;
  while (BRINDO_TRY(s.step())) {
    total += base64_size(s.int64(2));
    if (s.is_null(4)) in_rows += s.int64(2);
    if (!page.empty() && (total > max_bytes || in_rows > max_row_bytes)) break;
    page.push_back(StoredBlob{s.int64(0), s.bytes(1), s.bytes(3), s.bytes(4), s.int64(2)});
  }
  return page;
}

Result<std::optional<StoredBlob>> ServerDb::newest_blob_up_to(std::string_view log,
                                                              std::int64_t seq) {
  Stmt s(db_,
         "SELECT seq, device, data, file, size FROM blobs WHERE log = ?1 AND seq <= ?2 "
         "ORDER BY seq DESC LIMIT 1");
  s.text(1, log).integer(2, seq);
  if (!BRINDO_TRY(s.step())) return std::optional<StoredBlob>();
  return std::optional<StoredBlob>(
      StoredBlob{s.int64(0), s.bytes(1), s.bytes(2), s.bytes(3), s.int64(4)});
}

Result<std::vector<NamedBlobFile>> ServerDb::blob_files() {
  Stmt s(db_,
         "SELECT log, seq, file, size, is_file FROM blobs WHERE file IS NOT NULL "
         "ORDER BY log, seq");
  std::vector<NamedBlobFile> named;
  while (BRINDO_TRY(s.step()))
    named.push_back(NamedBlobFile{s.bytes(0), s.int64(1), s.bytes(2), s.int64(3), s.int64(4) != 0});
  return named;
}

Status ServerDb::forget_blobs(std::span<const NamedBlobFile> lost) {
  if (epoch_.n == 0) return fail("sync server database: this opening has no row yet");
  auto txn = BRINDO_TRY(DbTxn::begin(*this));
  for (const NamedBlobFile& row : lost) {
    Stmt drop(db_, "DELETE FROM blobs WHERE log = ?1 AND seq = ?2");
    BRINDO_TRY(drop.text(1, row.log).integer(2, row.seq).run());
    Stmt count(db_,
               "UPDATE logs SET file_bytes = file_bytes - ?2, batch_bytes = batch_bytes - ?3 "
               "WHERE log = ?1");
    BRINDO_TRY(count.text(1, row.log)
                   .integer(2, row.is_file ? row.size : 0)
                   .integer(3, row.is_file ? 0 : row.size)
                   .run());
    // As if this opening had begun from a copy of the log that ended before the blob.
    Stmt base(db_,
              "INSERT INTO log_bases (log, epoch, base) VALUES (?1, ?2, ?3) "
              "ON CONFLICT (log, epoch) DO UPDATE SET base = min(base, excluded.base)");
    BRINDO_TRY(base.text(1, row.log).integer(2, epoch_.n).integer(3, row.seq - 1).run());
  }
  return txn.commit();
}

Result<std::optional<SpaceRecord>> ServerDb::find_space(std::string_view id) {
  Stmt s(db_, "SELECT owner, closed FROM spaces WHERE id = ?1");
  s.text(1, id);
  if (!BRINDO_TRY(s.step())) return std::optional<SpaceRecord>();
  return std::optional<SpaceRecord>(SpaceRecord{std::string(id), s.bytes(0), s.int64(1) != 0});
}

Status ServerDb::insert_space(std::string_view id, std::string_view owner, std::int64_t now_ms) {
  Stmt s(db_, "INSERT INTO spaces (id, owner, closed, created_ms) VALUES (?1, ?2, 0, ?3)");
  return s.text(1, id).text(2, owner).integer(3, now_ms).run();
}

Status ServerDb::close_space(std::string_view id) {
  Stmt s(db_, "UPDATE spaces SET closed = 1 WHERE id = ?1");
  return s.text(1, id).run();
}

Result<bool> ServerDb::is_member(std::string_view space, std::string_view account) {
  Stmt s(db_, "SELECT 1 FROM members WHERE space = ?1 AND account = ?2");
  s.text(1, space).text(2, account);
  return s.step();
}

Status ServerDb::add_member(std::string_view space, std::string_view account, std::int64_t now_ms) {
  Stmt s(db_, "INSERT OR IGNORE INTO members (space, account, joined_ms) VALUES (?1, ?2, ?3)");
  return s.text(1, space).text(2, account).integer(3, now_ms).run();
}

Status ServerDb::remove_member(std::string_view space, std::string_view account) {
  Stmt s(db_, "DELETE FROM members WHERE space = ?1 AND account = ?2");
  return s.text(1, space).text(2, account).run();
}

Result<std::vector<MemberRecord>> ServerDb::members(std::string_view space) {
  Stmt s(db_,
         "SELECT account, joined_ms FROM members WHERE space = ?1 ORDER BY joined_ms, account");
  s.text(1, space);
  std::vector<MemberRecord> out;
  while (BRINDO_TRY(s.step())) out.push_back(MemberRecord{s.bytes(0), s.int64(1)});
  return out;
}

Status ServerDb::insert_invite(std::string_view token_hash, std::string_view space,
                               std::string_view wrapped, std::int64_t now_ms,
                               std::int64_t expires_ms) {
  Stmt s(db_,
         "INSERT INTO invites (token_hash, space, wrapped, created_ms, expires_ms) "
         "VALUES (?1, ?2, ?3, ?4, ?5)");
  return s.blob(1, token_hash)
      .text(2, space)
      .blob(3, wrapped)
      .integer(4, now_ms)
      .integer(5, expires_ms)
      .run();
}

Result<std::optional<InviteRecord>> ServerDb::find_invite(std::string_view token_hash) {
  Stmt s(db_, "SELECT space, wrapped, expires_ms, used_by FROM invites WHERE token_hash = ?1");
  s.blob(1, token_hash);
  if (!BRINDO_TRY(s.step())) return std::optional<InviteRecord>();
  InviteRecord r{s.bytes(0), s.bytes(1), s.int64(2), std::nullopt};
  if (!s.is_null(3)) r.used_by = s.bytes(3);
  return std::optional<InviteRecord>(std::move(r));
}

Status ServerDb::mark_invite_used(std::string_view token_hash, std::string_view account,
                                  std::int64_t now_ms) {
  Stmt s(db_, "UPDATE invites SET used_by = ?2, used_ms = ?3 WHERE token_hash = ?1");
  return s.blob(1, token_hash).text(2, account).integer(3, now_ms).run();
}

Result<DbTxn> DbTxn::begin(ServerDb& db) {
  BRINDO_TRY(db.exec("BEGIN IMMEDIATE"));
  return DbTxn(db);
}

DbTxn::~DbTxn() {
  if (db_) (void)db_->exec("ROLLBACK");
}

Status DbTxn::commit() {
  ServerDb* db = db_;
  db_ = nullptr;
  return db->exec("COMMIT");
}

}  // namespace brindo::sync_server
