// The server's database file: what a push that was answered may rely on.

#include <gtest/gtest.h>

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
  EXPECT_EQ(db->pragma_text("synchronous"), "2");
}

TEST(ServerDbTest, ADatabaseFromBeforeChangeSpaceCountsItsChangeBatchesOnOpening) {
  brindo::testing::TempDir dir;
  {
    auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
    for (auto [is_file, data] : {std::pair{false, "abc"}, {true, "file"}, {false, "de"}})
      ASSERT_TRUE(db->append_blob("a:1", "dev", is_file, data));
    ASSERT_TRUE(db->append_blob("a:2", "dev", false, "xyz"));
    ASSERT_TRUE(db->exec("ALTER TABLE logs DROP COLUMN batch_bytes"));
  }
  auto db = ASSERT_VALUE(ServerDb::open(dir / "sync.db"));
  EXPECT_EQ(db->stored_bytes("a:1", false), 5);
  EXPECT_EQ(db->stored_bytes("a:1", true), 4);
  EXPECT_EQ(db->stored_bytes("a:2", false), 3);
  EXPECT_EQ(db->stored_bytes("a:3", false), 0);
}

}  // namespace
}  // namespace brindo::sync_server::testing
