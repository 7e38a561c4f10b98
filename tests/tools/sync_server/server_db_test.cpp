// The server's database file: what a push that was answered may rely on.

#include <gtest/gtest.h>

#include <tuple>

#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "sync_server/server_db.h"

namespace brindo::sync_server::testing {
namespace {

TEST(ServerDbTest, CommitsReachTheDiskBeforeAPushIsAnswered) {
  brindo::testing::TempDir dir;
  auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
  // WAL with synchronous = FULL syncs the log on every commit, so a sequence number handed out
  // survives a power cut and is never handed out twice.
  EXPECT_EQ(db->pragma_text("journal_mode"), "wal");
  // SQLite gives this setting back as a number; 2 is FULL.
  EXPECT_EQ(db->pragma_text("synchronous"), "2");
}

TEST(ServerDbTest, ADatabaseFromBeforeChangeSpaceCountsItsChangeBatchesOnOpening) {
  brindo::testing::TempDir dir;
  {
    // This handle goes out of scope before the second open, while dir outlives both.
    auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
    ASSERT_OK(db->start_epoch("e1", 0));
    // The kinds alternate, so a count has to go by kind: batches 3 + 2 = 5 bytes, the file 4.
    for (auto [is_file, data] : {std::pair{false, "abc"}, {true, "file"}, {false, "de"}})
      ASSERT_TRUE(db->append_blob("a:1", "dev", is_file, data));
    ASSERT_TRUE(db->append_blob("a:2", "dev", false, "xyz"));
    // Drops the stored counts but leaves the blobs, so the next open has to count from the rows.
    ASSERT_TRUE(db->exec("ALTER TABLE logs DROP COLUMN batch_bytes"));
  }
  auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
  EXPECT_EQ(db->stored_bytes("a:1", false), 5);
  EXPECT_EQ(db->stored_bytes("a:1", true), 4);
  EXPECT_EQ(db->stored_bytes("a:2", false), 3);
  // A log that nothing was pushed to counts as 0.
  EXPECT_EQ(db->stored_bytes("a:3", false), 0);
}

TEST(ServerDbTest, ADatabaseFromBeforeBlobFilesKeepsItsBlobsAndNamesFilesFromThenOn) {
  brindo::testing::TempDir dir;
  {
    auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
    ASSERT_OK(db->start_epoch("e1", 0));
    ASSERT_TRUE(db->append_blob("a:1", "dev", false, "in its row"));
    // Leaves the row above without any file name when the database is opened again.
    ASSERT_TRUE(db->exec("ALTER TABLE blobs DROP COLUMN file"));
  }
  auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
  ASSERT_OK(db->start_epoch("e2", 0));
  ASSERT_TRUE(db->append_blob("a:1", "dev", true, "in a file", "0f"));
  const auto page = ASSERT_VALUE(db->blobs_after("a:1", 0, 1 << 20, 10));
  ASSERT_EQ(page.size(), 2U);
  EXPECT_EQ((std::tuple{page[0].data, page[0].file, page[0].size}),
            (std::tuple{std::string("in its row"), std::string(), std::int64_t{10}}));
  // With a file named, the row keeps no data, so the size, 9 for "in a file", can't be taken from
  // data afterwards.
  EXPECT_EQ((std::tuple{page[1].data, page[1].file, page[1].size}),
            (std::tuple{std::string(), std::string("0f"), std::int64_t{9}}));
  EXPECT_EQ(db->stored_bytes("a:1", true), 9);
  const auto named = ASSERT_VALUE(db->blob_files());
  ASSERT_EQ(named.size(), 1U);
  // The old row names no file and is left out; seq 2 shows that numbering goes on across the
  // reopening and the new epoch.
  EXPECT_EQ((std::tuple{named[0].log, named[0].seq, named[0].file, named[0].size}),
            (std::tuple{std::string("a:1"), std::int64_t{2}, std::string("0f"), std::int64_t{9}}));
}

}  // namespace
}  // namespace brindo::sync_server::testing
