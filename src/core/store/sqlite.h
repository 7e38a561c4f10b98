#pragma once
// A thin RAII layer over SQLite: a connection that owns its handle and a small cache of
// prepared statements, statements with typed binding and type-strict column reads, and helpers
// that run a query and read its rows.
//
// Errors: every SQLite failure becomes an Error holding SQLite's own message for the
// connection ("database is locked", "no such table: x", ...) and its extended result code, with
// the kind that code means (busy for SQLITE_BUSY and SQLITE_LOCKED, I/O, corrupt data). Column
// reads never convert between storage classes, except that a REAL read accepts an INTEGER; a column
// of another class fails with "Invalid column type <Type> at index: <i>, name: <column>", where
// <Type> is Null, Integer, Real, Text or Blob. A query that must give one row and gives none fails
// with "Query returned no rows".
//
// Threads: a Connection is opened without SQLite's per-connection mutex, so one thread at a
// time may use it together with its statements.

#include <sqlite3.h>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/base/error.h"

namespace brindo {

using SqlBlob = std::vector<unsigned char>;
// One SQL value: NULL (monostate), INTEGER, REAL, TEXT or BLOB.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, SqlBlob>;

enum class SqlType { Null, Integer, Real, Text, Blob };
std::string_view sql_type_name(SqlType type);

// The kind of failure a SQLite result code means; kOther for the rest.
ErrorKind sqlite_error_kind(int code);
// An Error with SQLite's message and result code.
Error sqlite_error(std::string message, int code);

inline constexpr std::string_view kNoRowsMessage = "Query returned no rows";

// A value bound to a statement parameter, made implicitly from the usual C++ values: null,
// nullopt and empty optionals bind NULL, integers and bool INTEGER (an unsigned value above the
// signed 64-bit range wraps), double REAL, texts TEXT, SqlBlob BLOB. Text and blobs are
// borrowed until the bind, which copies them into SQLite. JSON values go through json_to_sql.
class SqlArg {
 public:
  SqlArg(std::nullptr_t) {}
  SqlArg(std::nullopt_t) {}
  template <std::integral T>
  SqlArg(T v) : v_(static_cast<std::int64_t>(v)) {}
  SqlArg(double v) : v_(v) {}
  SqlArg(const char* v) : v_(std::string_view(v)) {}
  SqlArg(std::string_view v) : v_(v) {}
  SqlArg(const std::string& v) : v_(std::string_view(v)) {}
  SqlArg(const SqlBlob& v) : v_(&v) {}
  SqlArg(const SqlValue& v);
  template <class T>
  SqlArg(const std::optional<T>& v) {
    if (v) *this = SqlArg(*v);
  }

  // For the binding code.
  using Variant =
      std::variant<std::monostate, std::int64_t, double, std::string_view, const SqlBlob*>;
  const Variant& variant() const { return v_; }

 private:
  Variant v_;
};

// The arguments of one statement, bound to ?1, ?2, ... in order: a braced list
// (`{id, "x", 3}`) or a span/vector of SqlArg built at run time (the values the args borrow
// must outlive the call). Meant only as a parameter type.
class SqlArgs {
 public:
  SqlArgs() = default;
  SqlArgs(std::initializer_list<SqlArg> args) : args_(args.begin(), args.size()) {}
  SqlArgs(std::span<const SqlArg> args) : args_(args) {}
  SqlArgs(const std::vector<SqlArg>& args) : args_(args) {}
  auto begin() const { return args_.begin(); }
  auto end() const { return args_.end(); }
  std::size_t size() const { return args_.size(); }

 private:
  std::span<const SqlArg> args_;
};

class Statement;

// How a column is read as T. Specialised below for the supported types; the optional form
// reads NULL as nullopt and anything else as T.
template <class T>
struct SqlColumn;

// One prepared statement. Parameters are numbered from 1, columns from 0.
class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  [[nodiscard]] Status bind(int index, const SqlArg& arg);
  // Binds `args` to ?1, ?2, ... in order.
  [[nodiscard]] Status bind_all(SqlArgs args);
  // Runs one step: true when a row is ready to read, false when the statement is done.
  [[nodiscard]] Result<bool> step();
  // Binds `args`, runs the statement to its end (rows, if any, are passed over), resets it
  // and gives the number of rows changed.
  [[nodiscard]] Result<std::int64_t> execute(SqlArgs args = {});
  // Makes the statement ready to run again; bindings are cleared too.
  void reset();

  int column_count() const;
  std::string column_name(int col) const;
  SqlType column_type(int col) const;
  SqlValue column_value(int col) const;

  // The column read as T (see SqlColumn); fails with the column-type error.
  template <class T>
  [[nodiscard]] Result<T> get(int col) const {
    return SqlColumn<T>::read(*this, col);
  }
  // The column-type error for `col` as it holds now.
  Error column_type_error(int col) const;

  sqlite3_stmt* handle() const { return stmt_; }

 private:
  Error last_error() const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

template <>
struct SqlColumn<std::int64_t> {
  static Result<std::int64_t> read(const Statement& s, int col);
};
template <>
struct SqlColumn<int> {
  static Result<int> read(const Statement& s, int col);
};
template <>
struct SqlColumn<std::uint32_t> {
  static Result<std::uint32_t> read(const Statement& s, int col);
};
template <>
struct SqlColumn<bool> {  // an INTEGER, non-zero is true
  static Result<bool> read(const Statement& s, int col);
};
template <>
struct SqlColumn<double> {  // a REAL, or an INTEGER taken as a real
  static Result<double> read(const Statement& s, int col);
};
template <>
struct SqlColumn<std::string> {  // a TEXT, taken byte for byte
  static Result<std::string> read(const Statement& s, int col);
};
template <>
struct SqlColumn<SqlBlob> {
  static Result<SqlBlob> read(const Statement& s, int col);
};
template <>
struct SqlColumn<SqlValue> {  // any column, never fails
  static Result<SqlValue> read(const Statement& s, int col) { return s.column_value(col); }
};
template <class T>
struct SqlColumn<std::optional<T>> {
  static Result<std::optional<T>> read(const Statement& s, int col) {
    if (s.column_type(col) == SqlType::Null) return std::optional<T>();
    auto v = SqlColumn<T>::read(s, col);
    if (!v) return std::unexpected(std::move(v).error());
    return std::optional<T>(std::move(*v));
  }
};

namespace sql_detail {
template <class R>
struct ResultValue {
  using type = R;
  static Result<R> lift(R&& r) { return Result<R>(std::move(r)); }
};
template <class T>
struct ResultValue<Result<T>> {
  using type = T;
  static Result<T> lift(Result<T>&& r) { return std::move(r); }
};
template <class F>
using RowValue = typename ResultValue<std::invoke_result_t<F&, const Statement&>>::type;

// Reads the current row with `read`, whose result is T or Result<T>.
template <class F>
Result<RowValue<F>> read_row(const Statement& s, F& read) {
  return ResultValue<std::invoke_result_t<F&, const Statement&>>::lift(read(s));
}

// Resets the statement when the scope ends.
struct ResetOnExit {
  Statement& s;
  ~ResetOnExit() { s.reset(); }
};
}  // namespace sql_detail

// Binds, steps once and hands the row to `read` (which gives T or Result<T>); no row gives
// nullopt. The statement is reset afterwards.
template <class F>
Result<std::optional<sql_detail::RowValue<F>>> query_optional(Statement& s, SqlArgs args,
                                                              F&& read) {
  using T = sql_detail::RowValue<F>;
  sql_detail::ResetOnExit reset{s};
  BRINDO_TRY(s.bind_all(args));
  if (!BRINDO_TRY(s.step())) return std::optional<T>();
  return std::optional<T>(BRINDO_TRY(sql_detail::read_row(s, read)));
}

// As query_optional, but no row fails with "Query returned no rows".
template <class F>
Result<sql_detail::RowValue<F>> query_row(Statement& s, SqlArgs args, F&& read) {
  auto row = BRINDO_TRY(query_optional(s, args, std::forward<F>(read)));
  if (!row) return fail(std::string(kNoRowsMessage), ErrorKind::kNotFound);
  return std::move(*row);
}

// Binds, then reads every row with `read`; the first error ends it. `reserve` rows are
// reserved up front, for readers of long lists of large rows.
template <class F>
Result<std::vector<sql_detail::RowValue<F>>> query_rows(Statement& s, SqlArgs args, F&& read,
                                                        std::size_t reserve = 0) {
  sql_detail::ResetOnExit reset{s};
  BRINDO_TRY(s.bind_all(args));
  std::vector<sql_detail::RowValue<F>> out;
  out.reserve(reserve);
  while (BRINDO_TRY(s.step())) out.push_back(BRINDO_TRY(sql_detail::read_row(s, read)));
  return out;
}

// Binds, then hands every row to `visit`, which returns nothing or a Status; the first error of
// a step or of `visit` ends it.
template <class F>
Status query_each(Statement& s, SqlArgs args, F&& visit) {
  sql_detail::ResetOnExit reset{s};
  BRINDO_TRY(s.bind_all(args));
  const Statement& row = s;
  while (BRINDO_TRY(s.step())) {
    if constexpr (std::is_void_v<std::invoke_result_t<F&, const Statement&>>)
      visit(row);
    else
      BRINDO_TRY(visit(row));
  }
  return {};
}

class Connection;

// A statement borrowed from a connection's cache; it goes back (reset, bindings cleared) when
// this object is released. It must not outlive its connection.
class CachedStatement {
 public:
  CachedStatement(Connection* conn, std::string sql, std::unique_ptr<Statement> stmt)
      : conn_(conn), sql_(std::move(sql)), stmt_(std::move(stmt)) {}
  CachedStatement(CachedStatement&&) noexcept = default;
  CachedStatement& operator=(CachedStatement&&) = delete;
  ~CachedStatement();

  Statement& operator*() { return *stmt_; }
  Statement* operator->() { return stmt_.get(); }

 private:
  Connection* conn_;
  std::string sql_;
  std::unique_ptr<Statement> stmt_;
};

// An open SQLite connection. Closing it (release) finalizes the cached statements first.
class Connection {
 public:
  static constexpr std::size_t kStatementCacheCapacity = 64;

  // Opens `path` with the given SQLITE_OPEN_* flags; the failure carries SQLite's message.
  [[nodiscard]] static Result<Connection> open(const std::string& path, int flags);

  Connection() = default;
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  sqlite3* handle() const { return db_; }

  [[nodiscard]] Status set_busy_timeout(int ms);
  // The busy timeout set last through set_busy_timeout (0: none).
  int busy_timeout_ms() const { return busy_timeout_ms_; }
  // Keeps `state` until the connection has closed: what a hook registered on the handle
  // points to.
  void keep_until_closed(std::shared_ptr<void> state) { kept_.push_back(std::move(state)); }
  // Runs every statement of `sql` in order (sqlite3_exec); rows are passed over.
  [[nodiscard]] Status execute_batch(const std::string& sql);
  // Prepares one statement (a fresh one, not cached).
  [[nodiscard]] Result<Statement> prepare(std::string_view sql);
  // A statement from the cache of up to 64 kept by SQL text (least recently used goes first),
  // prepared when it is not there. A capture and the page's re-read of the sidebar and a list
  // after it use more than sixteen statements: a cache of sixteen prepared most of them again
  // each time.
  [[nodiscard]] Result<CachedStatement> prepare_cached(std::string_view sql);
  // Prepares, binds and runs `sql` to its end; gives the number of rows changed.
  [[nodiscard]] Result<std::int64_t> execute(std::string_view sql, SqlArgs args = {});

  // Prepare `sql` and run the helpers above on it.
  template <class F>
  Result<sql_detail::RowValue<F>> query_row(std::string_view sql, SqlArgs args, F&& read) {
    auto s = BRINDO_TRY(prepare(sql));
    return brindo::query_row(s, args, std::forward<F>(read));
  }
  template <class F>
  Result<std::optional<sql_detail::RowValue<F>>> query_optional(std::string_view sql, SqlArgs args,
                                                                F&& read) {
    auto s = BRINDO_TRY(prepare(sql));
    return brindo::query_optional(s, args, std::forward<F>(read));
  }
  template <class F>
  Result<std::vector<sql_detail::RowValue<F>>> query_rows(std::string_view sql, SqlArgs args,
                                                          F&& read) {
    auto s = BRINDO_TRY(prepare(sql));
    return brindo::query_rows(s, args, std::forward<F>(read));
  }
  // The first column of the one row `sql` gives, read as T.
  template <class T>
  Result<T> query_value(std::string_view sql, SqlArgs args = {}) {
    return query_row(sql, args, [](const Statement& s) { return s.get<T>(0); });
  }
  // As query_value, but no row gives nullopt.
  template <class T>
  Result<std::optional<T>> query_optional_value(std::string_view sql, SqlArgs args = {}) {
    return query_optional(sql, args, [](const Statement& s) { return s.get<T>(0); });
  }
  // The first column of every row.
  template <class T>
  Result<std::vector<T>> query_column(std::string_view sql, SqlArgs args = {}) {
    return query_rows(sql, args, [](const Statement& s) { return s.get<T>(0); });
  }

  // True while an explicit transaction is open on this connection.
  bool in_transaction() const;
  // The error SQLite holds for this connection now.
  Error last_error() const;

 private:
  friend class CachedStatement;
  void give_back(std::string sql, std::unique_ptr<Statement> stmt);
  void close();

  sqlite3* db_ = nullptr;
  // Most recently used first.
  std::list<std::pair<std::string, std::unique_ptr<Statement>>> cache_;
  int busy_timeout_ms_ = 0;
  std::vector<std::shared_ptr<void>> kept_;
};

}  // namespace brindo
