/*
 * Checks what opening a store does to a database file and what can be read back from it:
 * connection settings, file modes, device id, schema version and clock. Most of that state lives
 * as text rows in the meta table, so the tests write such rows, open or reopen the store, and look
 * at the result. Some build a partial database over a bare Connection first, because open_store
 * would otherwise complete it. The rest cover setting and removing meta values, adopting another
 * device id, and checkpointing the write-ahead log.
 */
#include "core/store/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/store/txn.h"
#include "support/fixed_clock.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::FixedClock;
using testing::TempDir;
using testing::TempStore;

// Reading a key shows a value but not whether its row is there once, so tests that care about
// duplicates count.
std::int64_t count_meta(Store& store, const std::string& key) {
  return store.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM meta WHERE key = ?1", {key})
      .value();
}

TEST(OpenStoreTest, NewDatabaseGetsDeviceIdAndVersionButNoClock) {
  TempStore store;
  EXPECT_EQ(store->device_id.size(), 8u);
  EXPECT_EQ(store->device_id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(meta_get(*store, "device_id").value(), store->device_id);
  EXPECT_EQ(meta_get(*store, "schema_version").value(), "9");
  // Opening alone stores no clock; with no row to resume from, the clock starts at zero.
  EXPECT_EQ(meta_get(*store, "hlc").value(), std::nullopt);
  EXPECT_EQ(store->clock, (Hlc{0, 0}));
}

TEST(OpenStoreTest, ConnectionIsSetUp) {
  TempStore store;
  auto& conn = store->conn;
  EXPECT_EQ(conn.query_value<std::string>("PRAGMA journal_mode").value(), "wal");
  EXPECT_EQ(conn.query_value<std::int64_t>("PRAGMA synchronous").value(), 1);  // NORMAL
  EXPECT_EQ(conn.query_value<std::int64_t>("PRAGMA foreign_keys").value(), 0);
  // Apart from the journal mode, which the file remembers, these settings belong to the connection
  // and have to be made on every open.
  EXPECT_EQ(conn.query_value<std::int64_t>("PRAGMA busy_timeout").value(), 15000);
  EXPECT_EQ(conn.query_value<std::int64_t>("PRAGMA wal_autocheckpoint").value(), 1000);
  ASSERT_OK(disable_autocheckpoint(*store));
  // Zero turns automatic checkpoints off for this connection.
  EXPECT_EQ(conn.query_value<std::int64_t>("PRAGMA wal_autocheckpoint").value(), 0);
}

TEST(OpenStoreTest, ReopeningKeepsDeviceIdAndOneVersionRow) {
  TempStore store;
  const std::string device = store->device_id;
  store.reopen();
  EXPECT_EQ(store->device_id, device);
  EXPECT_EQ(count_meta(*store, "schema_version"), 1);
  EXPECT_EQ(count_meta(*store, "device_id"), 1);
}

TEST(OpenStoreTest, MissingFolderFailsWithThePathAsGiven) {
  TempDir dir;
  const std::string path = (dir / "missing" / "brindo.db").string();
  auto store = open_store(path);
  ASSERT_FALSE(store);
  // message() gives only the outer context, while full() appends the cause from SQLite.
  EXPECT_EQ(store.error().message(), "opening " + path);
  EXPECT_EQ(store.error().full(), "opening " + path + ": unable to open database file");
}

TEST(OpenStoreTest, FilesAreOwnerOnlyAndUmaskIsKept) {
  TempDir dir;
  // Under this mask files would normally be readable by everyone, so the 0600 found below must
  // come from open_store itself.
  const mode_t previous = ::umask(022);
  const std::string path = (dir / "brindo.db").string();
  {
    auto store = ASSERT_VALUE(open_store(path));
    // The files are examined while the store is open, since SQLite removes the -wal and -shm files
    // when the last connection closes cleanly.
    ASSERT_OK(meta_set(store, "k", "v"));
    for (const char* suffix : {"", "-wal", "-shm"}) {
      struct stat st {};
      ASSERT_EQ(::stat((path + suffix).c_str(), &st), 0) << suffix;
      EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
    }
  }
  // umask returns the mask it replaces, so one call both restores the test's surroundings and
  // shows that open_store left 022 in force.
  EXPECT_EQ(::umask(previous), 022u);
}

// A database holding only a `meta` table with the given rows (SQL VALUES text).
void write_meta_only(const std::string& path, const std::string& rows) {
  // The connection closes on return, so open_store later finds the file unused. A failed assertion
  // here ends only this helper, not the calling test.
  auto conn = Connection::open(path, kStoreOpenFlags).value();
  ASSERT_TRUE(
      conn.execute_batch("CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                         "INSERT INTO meta VALUES " +
                         rows + ";"));
}

struct VersionCase {
  const char* name;
  const char* stored_version;  // nullptr: no row
  const char* version_after;   // nullptr: no row
  // True when the stored sync_after of 77 must go back to 0.
  bool sync_reset;
  friend std::ostream& operator<<(std::ostream& os, const VersionCase& c) { return os << c.name; }
};

class SchemaVersionTest : public ::testing::TestWithParam<VersionCase> {};

// An older or unreadable version becomes 9 and the sync position starts over. A newer one, 12, is
// neither lowered nor reset. With a device id but no version row, no row is added.
TEST_P(SchemaVersionTest, SettlesVersionAndSyncPositions) {
  const auto& c = GetParam();
  TempDir dir;
  const std::string path = (dir / "brindo.db").string();
  write_meta_only(path, "('device_id', 'd0d0d0d0'), ('sync_after', '77')");
  if (c.stored_version) {
    auto conn = Connection::open(path, kStoreOpenFlags).value();
    ASSERT_TRUE(conn.execute("INSERT INTO meta VALUES ('schema_version', ?1)", {c.stored_version}));
  }
  auto store = ASSERT_VALUE(open_store(path));
  const auto version = meta_get(store, "schema_version").value();
  if (c.version_after)
    EXPECT_EQ(version, c.version_after);
  else
    EXPECT_EQ(version, std::nullopt);
  EXPECT_EQ(meta_get(store, "sync_after").value(), c.sync_reset ? "0" : "77");
  // A reset changes only positions that exist; it must not create this one.
  EXPECT_EQ(meta_get(store, "sync_prev_after").value(), std::nullopt);
  EXPECT_EQ(store.device_id, "d0d0d0d0");
}

INSTANTIATE_TEST_SUITE_P(Cases, SchemaVersionTest,
                         ::testing::Values(VersionCase{"older", "8", "9", true},
                                           VersionCase{"current", "9", "9", false},
                                           VersionCase{"newer", "12", "12", false},
                                           VersionCase{"letters", "abc", "9", true},
                                           VersionCase{"absent", nullptr, nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OpenStoreTest, VersionWithoutDeviceIdIsKeptOnce) {
  TempDir dir;
  const std::string path = (dir / "brindo.db").string();
  // The file has a version but no device id, so it gets a new id as a new database does, yet its
  // version must be raised from 8 to 9 in the one existing row. The other sync position, 3, is
  // reset as well.
  write_meta_only(path, "('schema_version', '8'), ('sync_prev_after', '3')");
  auto store = ASSERT_VALUE(open_store(path));
  EXPECT_EQ(store.device_id.size(), 8u);
  EXPECT_EQ(meta_get(store, "schema_version").value(), "9");
  EXPECT_EQ(meta_get(store, "sync_prev_after").value(), "0");
  EXPECT_EQ(count_meta(store, "schema_version"), 1);
}

TEST(OpenStoreTest, FailingLayoutStepEndsTheOpenAndKeepsWhatCameBefore) {
  TempDir dir;
  const std::string path = (dir / "brindo.db").string();
  {
    auto conn = Connection::open(path, kStoreOpenFlags).value();
    // A view occupies the name of a table that the layout needs. The open fails when it tries to
    // put an index on it.
    ASSERT_TRUE(conn.execute_batch("CREATE VIEW steps AS SELECT 1 AS task_id;"));
  }
  auto store = open_store(path);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().full(), "views may not be indexed");
  // A bare connection shows the file as the failed open left it. Ordering by rowid lists the
  // tables as they were created: the finished steps are not rolled back.
  auto conn = Connection::open(path, kStoreOpenFlags).value();
  EXPECT_EQ(conn.query_column<std::string>(
                    "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid")
                .value(),
            (std::vector<std::string>{"meta", "areas", "projects", "tasks"}));
}

TEST(OpenStoreTest, ClockResumesFromMetaEvenInTheFuture) {
  TempStore store;
  // The stored text is milliseconds and counter. This time lies far ahead of the wall clock, so
  // the next tick keeps the milliseconds and raises the counter from 7 to 8; falling back to the
  // wall clock would give stamps older than those already written.
  ASSERT_OK(meta_set(*store, "hlc", "9999999999999-00007"));
  store.reopen();
  EXPECT_EQ(store->clock, (Hlc{9999999999999, 7}));
  EXPECT_EQ(tick_clock_now(*store), "9999999999999-00008-" + store->device_id);
}

TEST(OpenStoreTest, UnreadableClockStartsAtZero) {
  TempStore store;
  // A clock that cannot be parsed does not make the open fail.
  ASSERT_OK(meta_set(*store, "hlc", "garbage"));
  store.reopen();
  EXPECT_EQ(store->clock, (Hlc{0, 0}));
}

TEST(MetaTest, SetGetAndRemove) {
  TempStore store;
  EXPECT_EQ(meta_get(*store, "k").value(), std::nullopt);
  ASSERT_OK(meta_set(*store, "k", "one"));
  ASSERT_OK(meta_set(*store, "k", "two"));
  EXPECT_EQ(meta_get(*store, "k").value(), "two");
  // Setting nullopt removes the row, and removing a key that was never there succeeds too.
  ASSERT_OK(meta_set(*store, "k", std::nullopt));
  EXPECT_EQ(meta_get(*store, "k").value(), std::nullopt);
  EXPECT_TRUE(meta_set(*store, "never-there", std::nullopt));
}

// meta_init switches the store to the id kept under the given key. An existing value is adopted, a
// missing one is created and stored, so a second store on the same file finds the same id. The
// window's own device_id row stays as it was.
TEST(MetaTest, InitAdoptsExistingOrCreatesAndSharesTheId) {
  TempStore store;
  ASSERT_OK(meta_set(*store, "device_id_other", "0a0b0c0d"));
  ASSERT_OK(meta_init(*store, "device_id_other"));
  EXPECT_EQ(store->device_id, "0a0b0c0d");

  const std::string window_device = meta_get(*store, "device_id").value().value();
  ASSERT_OK(meta_init(*store, "device_id_claude"));
  const std::string claude = store->device_id;
  EXPECT_EQ(claude.size(), 8u);
  EXPECT_EQ(claude.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(meta_get(*store, "device_id").value(), window_device);

  auto second = open_store(store.path());
  ASSERT_TRUE(second);
  ASSERT_OK(meta_init(*second, "device_id_claude"));
  EXPECT_EQ(second->device_id, claude);
}

TEST(MetaTest, TransactionsWriteUnderTheAdoptedId) {
  TempStore store;
  ASSERT_OK(meta_init(*store, "device_id_claude"));
  auto txn = begin_txn(*store, "x", TxnKind::Do).value();
  ASSERT_OK(insert_row(txn, EntityKind::Area, {{"title", "Home"}}));
  ASSERT_OK(commit_txn(std::move(txn)));
  // One distinct value means that no change was recorded under the id the store was opened with.
  EXPECT_EQ(store->conn.query_column<std::string>("SELECT DISTINCT device FROM changes").value(),
            std::vector<std::string>{store->device_id});
}

// What the database file itself holds, without the write-ahead log.
std::optional<std::string> meta_in_main_file(const std::string& path, const std::string& key) {
  // immutable=1 tells SQLite that the file cannot change, so it skips locking and ignores the log.
  auto conn =
      Connection::open("file:" + path + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!conn) return std::nullopt;
  auto value =
      conn->query_optional_value<std::string>("SELECT value FROM meta WHERE key = ?1", {key});
  // A failed query also reads as nullopt, for instance when the meta table itself is still only in
  // the log.
  return value ? *value : std::nullopt;
}

TEST(CheckpointTest, PassiveCheckpointCopiesTheLogIntoTheFile) {
  TempStore store;
  ASSERT_OK(disable_autocheckpoint(*store));
  ASSERT_OK(meta_set(*store, "k", "v"));
  EXPECT_EQ(meta_in_main_file(store.path(), "k"), std::nullopt);
  // The store stays open meanwhile, so the value reaches the file through this call and not
  // through a checkpoint on closing.
  ASSERT_OK(checkpoint_wal(store.path()));
  EXPECT_EQ(meta_in_main_file(store.path(), "k"), "v");
}

TEST(CheckpointTest, MissingFolderFailsWithoutContext) {
  TempDir dir;
  auto r = checkpoint_wal((dir / "no" / "x.db").string());
  ASSERT_FALSE(r);
  // Unlike open_store, checkpoint_wal passes on the bare SQLite text without the path.
  EXPECT_EQ(r.error().full(), "unable to open database file");
}

TEST(StoreClockTest, NowComesFromTheWallClock) {
  TempStore store(1772694489999);  // 2026-03-05T07:08:09.999Z
  EXPECT_EQ(store->now_ms(), 1772694489999);
  // The 999 milliseconds are cut off, not rounded up to second 10.
  EXPECT_EQ(store->now_rfc3339(), "2026-03-05T07:08:09Z");
}

}  // namespace
}  // namespace brindo
