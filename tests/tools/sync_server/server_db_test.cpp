// The server's database file: what a push that was answered may rely on.

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "sync_server/server_db.h"

namespace brindo::sync_server::testing {
namespace {

TEST(ServerDbTest, CommitsReachTheDiskBeforeAPushIsAnswered) {
  brindo::testing::TempDir dir;
  auto db = ServerDb::open(dir / "sync.db");
  ASSERT_TRUE(db) << db.error().full();
  // WAL with synchronous = FULL syncs the log on every commit, so a sequence number handed out
  // survives a power cut and is never handed out twice.
  EXPECT_EQ((*db)->pragma_text("journal_mode"), "wal");
  EXPECT_EQ((*db)->pragma_text("synchronous"), "2");
}

}  // namespace
}  // namespace brindo::sync_server::testing
