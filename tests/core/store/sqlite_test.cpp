/*
 * Checks the SQLite wrapper against a real database: typed column reads, argument binding, error
 * texts and kinds, the statement cache and the transaction flag. The fixture opens an in-memory
 * database with one full row, 'a', and one row, 'z', that is NULL except for its id, and the tests
 * query these or add to them. The busy test stands outside the fixture because its two connections
 * must meet on one file on disk.
 */
#include "core/store/sqlite.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace brindo {
namespace {

class SqliteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An in-memory database belongs to its connection, so each test starts from the same two rows,
    // whatever another test changed.
    conn_ = Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE).value();
    ASSERT_TRUE(conn_.execute_batch(
        "CREATE TABLE t (id TEXT PRIMARY KEY, title TEXT, n INTEGER, r REAL, b BLOB);"
        "INSERT INTO t VALUES ('a', 'Alpha', 7, 2.5, x'0102'), ('z', NULL, NULL, NULL, NULL);"));
  }
  // Walks SQLite's own list of prepared statements on the connection. It counts idle cached
  // statements and borrowed ones alike, and a statement leaves the count only when it is
  // finalized.
  int live_statements() {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(conn_.handle(), nullptr); s;
         s = sqlite3_next_stmt(conn_.handle(), s))
      ++n;
    return n;
  }
  Connection conn_;
};

TEST_F(SqliteTest, TypedReads) {
  // Column n is selected twice so that one stored integer, 7, can be read as an integer, as the
  // double 7.000000 and as the bool true. The blob x'0102' adds its size, 2.
  auto row = conn_.query_row("SELECT title, n, r, n, b FROM t WHERE id = ?1", {"a"},
                             [](const Statement& s) -> Result<std::string> {
                               const auto title = BRINDO_TRY(s.get<std::string>(0));
                               const auto n = BRINDO_TRY(s.get<std::int64_t>(1));
                               const auto r = BRINDO_TRY(s.get<double>(2));
                               const auto as_real = BRINDO_TRY(s.get<double>(3));
                               const auto flag = BRINDO_TRY(s.get<bool>(3));
                               const auto blob = BRINDO_TRY(s.get<SqlBlob>(4));
                               return title + " " + std::to_string(n) + " " + std::to_string(r) +
                                      " " + std::to_string(as_real) + " " +
                                      (flag ? "true" : "false") + " " + std::to_string(blob.size());
                             });
  EXPECT_EQ(row.value(), "Alpha 7 2.500000 7.000000 true 2");
  // An optional turns NULL into nullopt; reading NULL as a plain type is an error, as the case
  // table in the next test shows.
  EXPECT_EQ(
      conn_.query_value<std::optional<std::string>>("SELECT title FROM t WHERE id = 'z'").value(),
      std::nullopt);
  EXPECT_EQ(
      conn_.query_value<std::optional<std::int64_t>>("SELECT n FROM t WHERE id = 'a'").value(), 7);
}

TEST_F(SqliteTest, ColumnTypeErrors) {
  struct Case {
    const char* sql;
    const char* error;
  };
  const Case cases[] = {
      {"SELECT title FROM t WHERE id = 'a'", "Invalid column type Text at index: 0, name: title"},
      {"SELECT id, r FROM t WHERE id = 'a'", "Invalid column type Real at index: 1, name: r"},
      {"SELECT n FROM t WHERE id = 'z'", "Invalid column type Null at index: 0, name: n"},
      {"SELECT b AS blob_col FROM t WHERE id = 'a'",
       "Invalid column type Blob at index: 0, name: blob_col"},
  };
  for (const auto& c : cases) {
    // The callback reads the last column, so the two-column query proves that the message carries
    // the real index, 1, and not a fixed 0.
    auto r = conn_.query_row(c.sql, {}, [](const Statement& s) -> Result<std::int64_t> {
      return s.get<std::int64_t>(s.column_count() - 1);
    });
    ASSERT_FALSE(r) << c.sql;
    EXPECT_EQ(r.error().full(), c.error);
  }
  // SQLite itself would convert the integer to text. The wrapper refuses, and wrapping the type in
  // an optional loosens this for NULL only.
  auto text = conn_.query_value<std::string>("SELECT n FROM t WHERE id = 'a'");
  EXPECT_EQ(text.error().full(), "Invalid column type Integer at index: 0, name: n");
  auto optional = conn_.query_value<std::optional<std::string>>("SELECT n FROM t WHERE id = 'a'");
  EXPECT_EQ(optional.error().full(), "Invalid column type Integer at index: 0, name: n");
  // 3000000000 fits the 64-bit column value but not an int, whose largest value is 2147483647; the
  // read fails instead of cutting the number down.
  auto narrow = conn_.query_value<int>("SELECT 3000000000");
  EXPECT_EQ(narrow.error().full(), "Integer 3000000000 is out of range at index 0");
}

TEST_F(SqliteTest, NoRows) {
  // The same empty result has three outcomes: query_value fails, query_optional_value gives
  // nullopt, and query_column gives an empty list.
  auto r = conn_.query_value<std::string>("SELECT title FROM t WHERE id = 'none'");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "Query returned no rows");
  EXPECT_EQ(
      conn_.query_optional_value<std::string>("SELECT title FROM t WHERE id = 'none'").value(),
      std::nullopt);
  EXPECT_EQ(conn_.query_column<std::string>("SELECT id FROM t WHERE id > 'zz'").value(),
            std::vector<std::string>{});
}

TEST_F(SqliteTest, BindsEveryKind) {
  const SqlBlob blob{9, 8};
  const std::optional<std::string> none;
  const std::optional<std::string> some = "s";
  const SqlValue real = 1.5;
  ASSERT_TRUE(
      conn_.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)", {"b", some, true, real, blob}));
  // An empty optional, nullptr and std::nullopt must each bind as NULL; typeof below shows what
  // was really stored.
  ASSERT_TRUE(conn_.execute("INSERT INTO t VALUES (?1, ?2, ?3, ?4, ?5)",
                            {std::string("c"), none, std::int64_t{-5}, nullptr, std::nullopt}));
  EXPECT_EQ(conn_
                .query_column<std::string>(
                    "SELECT id || ':' || typeof(title) || ':' || typeof(n) || ':' || typeof(r) || "
                    "':' || typeof(b) FROM t WHERE id IN ('b', 'c') ORDER BY id")
                .value(),
            (std::vector<std::string>{"b:text:integer:real:blob", "c:null:integer:null:null"}));
  // The result is the number of rows changed: there is no row 'x', so 2 and not 3.
  EXPECT_EQ(conn_.execute("UPDATE t SET n = 1 WHERE id IN ('a', 'b', 'x')").value(), 2);

  // Arguments built at run time.
  const std::vector<std::string> ids = {"c", "a"};
  const std::vector<SqlArg> args(ids.begin(), ids.end());
  EXPECT_EQ(
      conn_.query_column<std::string>("SELECT id FROM t WHERE id IN (?1, ?2) ORDER BY id", args)
          .value(),
      (std::vector<std::string>{"a", "c"}));
}

TEST_F(SqliteTest, SqlErrorsCarrySqliteMessages) {
  auto r = conn_.execute("SELECT * FROM missing");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().full(), "no such table: missing");
  auto dup = conn_.execute("INSERT INTO t (id) VALUES ('a')");
  EXPECT_EQ(dup.error().full(), "UNIQUE constraint failed: t.id");
  // Scripts of several statements go through execute_batch, as in SetUp; execute fails on this
  // one.
  EXPECT_FALSE(conn_.execute("SELECT 1; SELECT 2"));
}

TEST_F(SqliteTest, SqlErrorsCarryTheirResultCodeAndKind) {
  auto missing = conn_.execute("SELECT * FROM missing");
  EXPECT_EQ(missing.error().sqlite_code(), SQLITE_ERROR);
  EXPECT_EQ(missing.error().kind(), ErrorKind::kOther);
  auto dup = conn_.execute("INSERT INTO t (id) VALUES ('a')");
  // This is an extended result code, more exact than plain SQLITE_CONSTRAINT, so callers comparing
  // with a primary code must mask it first.
  EXPECT_EQ(dup.error().sqlite_code(), SQLITE_CONSTRAINT_PRIMARYKEY);
  // SQLite reports no error for an empty result; the wrapper gives it a kind of its own.
  EXPECT_EQ(conn_.query_value<std::string>("SELECT id FROM t WHERE id = 'none'").error().kind(),
            ErrorKind::kNotFound);

  struct Case {
    int code;
    ErrorKind kind;
  };
  // Extended codes such as SQLITE_BUSY_SNAPSHOT must land on the same kind as their primary code.
  // Constraint failures have no special kind and fall to kOther.
  for (const Case c :
       {Case{SQLITE_BUSY, ErrorKind::kBusy}, Case{SQLITE_BUSY_SNAPSHOT, ErrorKind::kBusy},
        Case{SQLITE_LOCKED, ErrorKind::kBusy}, Case{SQLITE_IOERR_WRITE, ErrorKind::kIo},
        Case{SQLITE_FULL, ErrorKind::kIo}, Case{SQLITE_CORRUPT, ErrorKind::kCorrupt},
        Case{SQLITE_NOTADB, ErrorKind::kCorrupt}, Case{SQLITE_CONSTRAINT, ErrorKind::kOther}})
    EXPECT_EQ(sqlite_error_kind(c.code), c.kind) << c.code;
}

TEST(SqliteBusy, AWriterHeldByAnotherConnectionGivesABusyError) {
  const std::string path = ::testing::TempDir() + "/busy_kind.db";
  // A file left by a broken-off run would already hold table x, and CREATE TABLE would fail.
  std::remove(path.c_str());
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  Connection holder = Connection::open(path, flags).value();
  Connection waiter = Connection::open(path, flags).value();
  // The batch ends inside an open transaction on purpose: BEGIN IMMEDIATE holds the write lock
  // until the COMMIT further down.
  ASSERT_TRUE(
      holder.execute_batch("CREATE TABLE x (a); BEGIN IMMEDIATE; INSERT INTO x VALUES (1);"));
  auto blocked = waiter.execute_batch("BEGIN IMMEDIATE");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), ErrorKind::kBusy);
  // The low byte of an extended code is its primary code, so this holds for any variant of
  // SQLITE_BUSY.
  EXPECT_EQ(blocked.error().sqlite_code() & 0xff, SQLITE_BUSY);
  ASSERT_TRUE(holder.execute_batch("COMMIT"));
  std::remove(path.c_str());
}

TEST_F(SqliteTest, CacheReusesAndKeepsItsCapacity) {
  // Kept only to compare addresses; the statement itself goes back to the cache when its borrower
  // leaves the scope.
  sqlite3_stmt* first = nullptr;
  {
    auto s = conn_.prepare_cached("SELECT 1");
    ASSERT_TRUE(s);
    first = (*s)->handle();
  }
  {
    auto s = conn_.prepare_cached("SELECT 1");
    EXPECT_EQ((*s)->handle(), first);
    // While borrowed, the same text gives a second statement.
    auto again = conn_.prepare_cached("SELECT 1");
    // Sharing one statement would let two borrowers disturb each other's bindings and position.
    EXPECT_NE((*again)->handle(), first);
  }
  constexpr int kCapacity = Connection::kStatementCacheCapacity;
  // Starting at 2 keeps every text different from the cached "SELECT 1", so more statements are
  // returned than fit. The count afterwards shows that the surplus was finalized, not just dropped
  // from the cache.
  for (int i = 0; i < kCapacity + 24; ++i) {
    auto s = conn_.prepare_cached("SELECT " + std::to_string(i + 2));
    ASSERT_TRUE(s);
    EXPECT_TRUE((*s)->step().value());
  }
  EXPECT_EQ(live_statements(), kCapacity);
}

TEST_F(SqliteTest, CachedStatementsComeBackReset) {
  {
    // The statement goes back in the middle of its result, with 'a' bound and row 'z' still to
    // come. Without a reset the next step would go on to 'z'; with the old binding it would find
    // 'a' again.
    auto s = conn_.prepare_cached("SELECT id FROM t WHERE id >= ?1 ORDER BY id");
    ASSERT_TRUE((*s)->bind_all({"a"}));
    ASSERT_TRUE((*s)->step().value());
  }
  auto s = conn_.prepare_cached("SELECT id FROM t WHERE id >= ?1 ORDER BY id");
  // The binding was cleared: NULL matches nothing.
  EXPECT_FALSE((*s)->step().value());
}

TEST_F(SqliteTest, TransactionState) {
  // The flag must follow transactions begun and ended by plain SQL text.
  EXPECT_FALSE(conn_.in_transaction());
  ASSERT_TRUE(conn_.execute_batch("BEGIN IMMEDIATE"));
  EXPECT_TRUE(conn_.in_transaction());
  ASSERT_TRUE(conn_.execute_batch("ROLLBACK"));
  EXPECT_FALSE(conn_.in_transaction());
}

}  // namespace
}  // namespace brindo
