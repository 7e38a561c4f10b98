/*
 * Checks quick_check on sound and damaged databases, and the reader connection that
 * open_store_reader gives. A sound store yields nullopt, while damage comes back as a successful
 * result holding one line of text.
 */
#include "core/store/quick_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/store/store.h"
#include "support/damaged_row.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

TEST(QuickCheck, ASoundStorePassesAndDamageIsItsFirstProblemOnOneLine) {
  TempStore store;
  auto sound = ASSERT_VALUE(quick_check(store->conn));
  EXPECT_EQ(sound, std::nullopt);

  ASSERT_TRUE(store->conn.execute_batch(testing::kDamagedRowSql));
  auto damaged = ASSERT_VALUE(quick_check(store->conn));
  EXPECT_EQ(damaged, testing::kDamagedRowProblem);
}

TEST(QuickCheck, APageOfZerosIsAProblemNotAFailure) {
  TempStore store;
  ASSERT_TRUE(store->conn.execute_batch(
      "CREATE TABLE filler(a); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
      "WHERE i < 2000) INSERT INTO filler SELECT printf('%0200d', i) FROM n;"
      "PRAGMA wal_checkpoint(TRUNCATE);"));
  // The checkpoint has moved the pages from the WAL into the main file; otherwise a reader could
  // still take the page from the WAL and miss the zeros written below.
  const std::string path = store.path();
  const auto page = store->conn.query_value<std::int64_t>(
      "SELECT rootpage FROM sqlite_schema WHERE name = 'filler'");
  const auto page_size = store->conn.query_value<std::int64_t>("PRAGMA page_size");
  ASSERT_TRUE(page && page_size);
  // Closes the store's connection before the file is changed underneath it.
  store->conn = Connection();
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1, so page 3 with a page size of 4096 starts at byte 8192.
    file.seekp((*page - 1) * *page_size);
    file << std::string(static_cast<std::size_t>(*page_size), '\0');
  }
  auto reader = ASSERT_VALUE(open_store_reader(path));
  auto found = ASSERT_VALUE(quick_check(reader));
  ASSERT_TRUE(found.has_value());
  EXPECT_FALSE(found->empty());
  EXPECT_EQ(found->find('\n'), std::string::npos) << *found;
}

TEST(StoreReader, ReadsBesideAWriterAndNeverCreatesAFile) {
  TempStore store;
  ASSERT_OK(meta_set(*store, "k", "before"));
  auto reader = ASSERT_VALUE(open_store_reader(store.path()));
  ASSERT_TRUE(store->conn.execute_batch("BEGIN IMMEDIATE; UPDATE meta SET value = 'during';"));
  // The writer's transaction is still open, so the reader sees the last committed value.
  EXPECT_EQ(reader.query_value<std::string>("SELECT value FROM meta WHERE key = 'k'").value(),
            "before");
  EXPECT_FALSE(reader.execute("UPDATE meta SET value = 'reader'"));
  ASSERT_TRUE(store->conn.execute_batch("COMMIT;"));

  const std::string missing = store.dir().path() / "missing.db";
  // SQLite creates a missing file by default, so the reader has to be opened without that.
  auto none = open_store_reader(missing);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "opening " + missing);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace brindo
