// The write-ahead log kept to its bound while one connection writes without pause, and cut back
// when it starts over.

#include "core/store/wal_bound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "core/store/store.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

constexpr std::int64_t kBound = std::int64_t{1} << 20;
// One write: a 64 KiB value under a new key, so the database itself grows too.
const std::string kValue(64 << 10, 'x');
// One commit adds the value's pages and the pages of the table and its index that it touches.
constexpr std::int64_t kOneCommit = 160 << 10;

void write_values(Store& store, int from, int count) {
  for (int i = from; i < from + count; ++i)
    ASSERT_OK(meta_set(store, "value " + std::to_string(i), kValue));
}

// The value under `key` in the database file alone, without its log.
std::optional<std::string> value_in_main_file(const std::string& path, const std::string& key) {
  auto conn =
      Connection::open("file:" + path + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  if (!conn) return std::nullopt;
  return conn->query_optional_value<std::string>("SELECT value FROM meta WHERE key = ?1", {key})
      .value_or(std::nullopt);
}

// Waits until the log beside `store` is below `size` (the bound's thread cuts it beside the
// writes), at most 10 s; its size then.
std::int64_t wal_size_once_below(const TempStore& store, std::int64_t size) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (wal_file_size(store.path()) >= size && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return wal_file_size(store.path());
}

TEST(WalBoundTest, ALogPastTheBoundIsWrittenBackAndCutBack) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  ASSERT_OK(bound_wal(store->conn, kBound));
  std::int64_t largest = 0;
  for (int i = 0; i < 64; ++i) {  // 4 MiB of values
    write_values(*store, i, 1);
    largest = std::max(largest, wal_file_size(store.path()));
  }
  // The commits go on while the bound's thread copies the log; past twice the bound they wait.
  EXPECT_LE(largest, 2 * kBound + kOneCommit);
  EXPECT_LT(wal_size_once_below(store, kBound), kBound);
  // What the log held before its last start over is in the database file.
  EXPECT_EQ(value_in_main_file(store.path(), "value 0"), kValue);
}

TEST(WalBoundTest, WithoutTheBoundTheLogOnlyGrows) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  write_values(*store, 0, 64);
  EXPECT_GT(wal_file_size(store.path()), 4 * kBound);
}

// A reader of another connection keeps the log from starting over: the bound's checkpoint waits
// only briefly and the writes go on; once the reader is done, a later commit cuts it back.
TEST(WalBoundTest, AReaderDelaysTheCutUntilItEnds) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  ASSERT_OK(bound_wal(store->conn, kBound));
  write_values(*store, 0, 1);
  auto reader = ASSERT_VALUE(open_store_reader(store.path()));
  ASSERT_OK(reader.execute_batch("BEGIN; SELECT COUNT(*) FROM meta;"));
  write_values(*store, 1, 32);  // 2 MiB
  EXPECT_GT(wal_file_size(store.path()), kBound + kOneCommit);
  ASSERT_OK(reader.execute_batch("COMMIT;"));
  write_values(*store, 33, 8);  // past the next try
  EXPECT_LT(wal_size_once_below(store, kBound), kBound);
  EXPECT_EQ(value_in_main_file(store.path(), "value 32"), kValue);
  // The store's own busy timeout is back after each of those brief waits.
  EXPECT_EQ(store->conn.query_value<std::int64_t>("PRAGMA busy_timeout").value(), 15000);
}

// The store's own connection keeps its log to 64 MiB; when the bound cannot be had (a database
// without a file of its own, which the bound's thread cannot open again), SQLite's own
// checkpoints are back on instead of none at all.
TEST(WalBoundTest, TheStoresBoundOrElseSqlitesOwnCheckpoints) {
  TempStore store;
  ASSERT_OK(disable_autocheckpoint(*store));
  EXPECT_GT(wal_bound_of(store->conn), kWalBoundBytes - (64 << 10));
  EXPECT_LE(wal_bound_of(store->conn), kWalBoundBytes);
  EXPECT_EQ(store->conn.query_value<std::int64_t>("PRAGMA wal_autocheckpoint").value(), 0);

  auto no_file = Connection::open("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(no_file);
  auto unbound = ASSERT_VALUE(init_store(std::move(*no_file)));
  EXPECT_FALSE(disable_autocheckpoint(unbound));
  EXPECT_EQ(wal_bound_of(unbound.conn), 0);
  EXPECT_EQ(unbound.conn.query_value<std::int64_t>("PRAGMA wal_autocheckpoint").value(), 1000);
}

// A log that starts over of itself (its frames all written back, no reader) is cut back to the
// size kept at its next commit.
TEST(WalBoundTest, ALogThatStartsOverIsCutBackToTheSizeKept) {
  TempStore store;
  ASSERT_OK(disable_autocheckpoint(*store));
  write_values(*store, 0, 96);  // 6 MiB, under the store's bound
  ASSERT_GT(wal_file_size(store.path()), kWalKeptBytes);
  ASSERT_OK(checkpoint_wal(store.path()));
  write_values(*store, 96, 1);
  EXPECT_LE(wal_file_size(store.path()), kWalKeptBytes);
}

}  // namespace
}  // namespace brindo
