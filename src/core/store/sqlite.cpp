/*
 * Wraps SQLite's C interface in owning C++ objects and turns its result codes into Status and
 * Result values. A Connection prepares a Statement, which binds arguments, steps through rows and
 * hands each column to the typed SqlColumn readers. prepare_cached lends a statement out of the
 * connection's cache, and the CachedStatement's destructor gives it back. Since that loan keeps a
 * plain pointer to its Connection, the Connection object must outlive it.
 */
#include "core/store/sqlite.h"

#include <limits>

namespace brindo {

std::string_view sql_type_name(SqlType type) {
  switch (type) {
    case SqlType::Null:
      return "Null";
    case SqlType::Integer:
      return "Integer";
    case SqlType::Real:
      return "Real";
    case SqlType::Text:
      return "Text";
    case SqlType::Blob:
      return "Blob";
  }
  return "Null";
}

// Text and blobs are not copied: the argument refers into `v`, which must live until bind has run.
// A NULL value leaves v_ at its default, which bind sends as NULL.
SqlArg::SqlArg(const SqlValue& v) {
  switch (v.index()) {
    case 1:
      v_ = std::get<std::int64_t>(v);
      break;
    case 2:
      v_ = std::get<double>(v);
      break;
    case 3:
      v_ = std::string_view(std::get<std::string>(v));
      break;
    case 4:
      v_ = &std::get<SqlBlob>(v);
      break;
    default:
      break;
  }
}

// Extended codes keep the primary code in their low byte. SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xff is 5, SQLITE_BUSY, so it counts as busy too.
ErrorKind sqlite_error_kind(int code) {
  switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ErrorKind::kBusy;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
      return ErrorKind::kIo;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return ErrorKind::kCorrupt;
    default:
      return ErrorKind::kOther;
  }
}

Error sqlite_error(std::string message, int code) {
  return Error::sqlite(std::move(message), code, sqlite_error_kind(code));
}

// ---- Statement ----

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  // Without this test, assigning a statement to itself would finalize it and leave it empty.
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// SQLite keeps one last error per connection, so call this right after the failed call, before
// another call on the same connection replaces it.
Error Statement::last_error() const {
  return sqlite_error(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

Status Statement::bind(int index, const SqlArg& arg) {
  int rc = SQLITE_OK;
  const auto& v = arg.variant();
  switch (v.index()) {
    case 0:
      rc = sqlite3_bind_null(stmt_, index);
      break;
    case 1:
      rc = sqlite3_bind_int64(stmt_, index, std::get<1>(v));
      break;
    case 2:
      rc = sqlite3_bind_double(stmt_, index, std::get<2>(v));
      break;
    case 3: {
      const auto text = std::get<3>(v);
      // SQLITE_TRANSIENT makes SQLite take its own copy before returning, so the caller's text may
      // go away after bind.
      rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
    case 4: {
      const SqlBlob* blob = std::get<4>(v);
      rc = sqlite3_bind_blob64(stmt_, index, blob->data(), blob->size(), SQLITE_TRANSIENT);
      break;
    }
  }
  if (rc != SQLITE_OK) return fail(last_error());
  return {};
}

Status Statement::bind_all(SqlArgs args) {
  // SQLite numbers parameters from 1. Too many arguments fail with a range error; parameters left
  // without one keep their earlier binding, or NULL if there is none.
  int index = 1;
  for (const auto& arg : args) BRINDO_TRY(bind(index++, arg));
  return {};
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Copy the error before the reset, which is itself a call on the connection. The reset ends the
  // failed run, so the statement holds no lock and can be used again.
  Error error = last_error();
  sqlite3_reset(stmt_);
  return fail(std::move(error));
}

Result<std::int64_t> Statement::execute(SqlArgs args) {
  sql_detail::ResetOnExit reset_after{*this};
  BRINDO_TRY(bind_all(args));
  // Steps to the end and discards any rows, since a statement's work is complete only when SQLite
  // reports it done.
  while (BRINDO_TRY(step())) {
  }
  // Counts the rows of the latest INSERT, UPDATE or DELETE on the connection; after another kind
  // of statement it still shows the earlier count.
  return sqlite3_changes64(db_);
}

void Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values. Clearing them stops a cached statement from carrying one
  // user's arguments into the next use.
  sqlite3_clear_bindings(stmt_);
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

std::string Statement::column_name(int col) const {
  const char* name = sqlite3_column_name(stmt_, col);
  // SQLite returns null for a column out of range or when memory runs out, and a std::string must
  // not be built from null.
  return name ? name : "";
}

SqlType Statement::column_type(int col) const {
  switch (sqlite3_column_type(stmt_, col)) {
    case SQLITE_INTEGER:
      return SqlType::Integer;
    case SQLITE_FLOAT:
      return SqlType::Real;
    case SQLITE_TEXT:
      return SqlType::Text;
    case SQLITE_BLOB:
      return SqlType::Blob;
    default:
      return SqlType::Null;
  }
}

namespace {

// A TEXT column's bytes, read straight into the string (lists read thousands of them).
std::string column_text(sqlite3_stmt* stmt, int col) {
  // The text must be fetched before its size, because fetching may convert the value and change
  // its length. Using the size also keeps any zero bytes inside the text.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
  return std::string(p ? p : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)));
}

}  // namespace

SqlValue Statement::column_value(int col) const {
  switch (column_type(col)) {
    case SqlType::Integer:
      return sqlite3_column_int64(stmt_, col);
    case SqlType::Real:
      return sqlite3_column_double(stmt_, col);
    case SqlType::Text:
      return column_text(stmt_, col);
    case SqlType::Blob: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt_, col));
      const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col));
      // SQLite gives a null pointer for a blob of length zero, which stays an empty blob here and
      // does not become NULL.
      return p ? SqlBlob(p, p + n) : SqlBlob();
    }
    case SqlType::Null:
      break;
  }
  return std::monostate{};
}

Error Statement::column_type_error(int col) const {
  return Error("Invalid column type " + std::string(sql_type_name(column_type(col))) +
               " at index: " + std::to_string(col) + ", name: " + column_name(col));
}

namespace {

Error out_of_range(std::int64_t value, int col) {
  return Error("Integer " + std::to_string(value) + " is out of range at index " +
               std::to_string(col));
}

// Checks the range before casting, so -1 read as std::uint32_t is an error and not 4294967295. T's
// limits must fit in 64 signed bits.
template <class T>
Result<T> read_narrow(const Statement& s, int col) {
  const auto v = BRINDO_TRY(s.get<std::int64_t>(col));
  if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
      v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
    return fail(out_of_range(v, col));
  return static_cast<T>(v);
}

}  // namespace

Result<std::int64_t> SqlColumn<std::int64_t>::read(const Statement& s, int col) {
  // No conversion is made: a real 1.0, the text "1" and NULL are all type errors.
  if (s.column_type(col) != SqlType::Integer) return fail(s.column_type_error(col));
  return sqlite3_column_int64(s.handle(), col);
}

Result<int> SqlColumn<int>::read(const Statement& s, int col) { return read_narrow<int>(s, col); }

Result<std::uint32_t> SqlColumn<std::uint32_t>::read(const Statement& s, int col) {
  return read_narrow<std::uint32_t>(s, col);
}

Result<bool> SqlColumn<bool>::read(const Statement& s, int col) {
  return BRINDO_TRY(s.get<std::int64_t>(col)) != 0;
}

Result<double> SqlColumn<double>::read(const Statement& s, int col) {
  const auto type = s.column_type(col);
  if (type == SqlType::Real) return sqlite3_column_double(s.handle(), col);
  // Integers are accepted too, since an expression such as a literal 0 yields one. Beyond 2^53 the
  // result may be rounded.
  if (type == SqlType::Integer) return static_cast<double>(sqlite3_column_int64(s.handle(), col));
  return fail(s.column_type_error(col));
}

Result<std::string> SqlColumn<std::string>::read(const Statement& s, int col) {
  if (s.column_type(col) != SqlType::Text) return fail(s.column_type_error(col));
  return column_text(s.handle(), col);
}

Result<SqlBlob> SqlColumn<SqlBlob>::read(const Statement& s, int col) {
  if (s.column_type(col) != SqlType::Blob) return fail(s.column_type_error(col));
  return std::get<SqlBlob>(s.column_value(col));
}

// ---- CachedStatement ----

CachedStatement::~CachedStatement() {
  // An object whose statement has been moved out has nothing to return.
  if (stmt_ && conn_) conn_->give_back(std::move(sql_), std::move(stmt_));
}

// ---- Connection ----

Result<Connection> Connection::open(const std::string& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands back a handle even when opening fails. The message is read from it
    // before it is closed; with no handle, the code's general text is used.
    Error error = sqlite_error(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc),
                               db ? sqlite3_extended_errcode(db) : rc);
    sqlite3_close_v2(db);
    return fail(std::move(error));
  }
  Connection conn;
  conn.db_ = db;
  return conn;
}

Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      cache_(std::move(other.cache_)),
      busy_timeout_ms_(other.busy_timeout_ms_),
      kept_(std::move(other.kept_)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    cache_ = std::move(other.cache_);
    busy_timeout_ms_ = other.busy_timeout_ms_;
    kept_ = std::move(other.kept_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Finalizes the cached statements before closing. sqlite3_close_v2 puts off the real close while
  // statements are still lent out, and the null db_ tells give_back to drop those on return.
  cache_.clear();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  kept_.clear();
}

Error Connection::last_error() const {
  return sqlite_error(sqlite3_errmsg(db_), sqlite3_extended_errcode(db_));
}

Status Connection::set_busy_timeout(int ms) {
  if (sqlite3_busy_timeout(db_, ms) != SQLITE_OK) return fail(last_error());
  busy_timeout_ms_ = ms;
  return {};
}

Status Connection::execute_batch(const std::string& sql) {
  char* message = nullptr;
  // Runs the statements in order and stops at the first failure. SQLite allocates the message, so
  // it is copied into the error and then freed.
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    Error error = sqlite_error(message ? message : sqlite3_errstr(rc), rc);
    sqlite3_free(message);
    return fail(std::move(error));
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) return fail(last_error());
  // Owning the statement from here on means the failing returns below finalize it.
  Statement out(db_, stmt);
  // Empty text or a lone comment prepares without error but yields no statement.
  if (stmt == nullptr) return fail("no statement in the SQL text");
  // "SELECT 1; " passes, "SELECT 1; SELECT 2" fails, and so does a comment after the semicolon.
  for (const char* p = tail; p < sql.data() + sql.size(); ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != ';')
      return fail("Multiple statements provided");
  return out;
}

// A match on the exact text is taken out of the cache, so a nested use of the same SQL prepares
// its own statement and does not disturb the rows of the first.
Result<CachedStatement> Connection::prepare_cached(std::string_view sql) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first == sql) {
      auto stmt = std::move(it->second);
      std::string key = std::move(it->first);
      cache_.erase(it);
      return CachedStatement(this, std::move(key), std::move(stmt));
    }
  }
  auto stmt = BRINDO_TRY(prepare(sql));
  return CachedStatement(this, std::string(sql), std::make_unique<Statement>(std::move(stmt)));
}

void Connection::give_back(std::string sql, std::unique_ptr<Statement> stmt) {
  if (db_ == nullptr) return;
  // Reset before storing, so an idle statement holds no lock or old values. New entries go to the
  // front and the overflow leaves from the back, the one returned longest ago.
  stmt->reset();
  cache_.emplace_front(std::move(sql), std::move(stmt));
  while (cache_.size() > kStatementCacheCapacity) cache_.pop_back();
}

Result<std::int64_t> Connection::execute(std::string_view sql, SqlArgs args) {
  auto stmt = BRINDO_TRY(prepare(sql));
  return stmt.execute(args);
}

// SQLite turns autocommit off between BEGIN and COMMIT or ROLLBACK; a closed connection reports
// false.
bool Connection::in_transaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

}  // namespace brindo
