// This device's own blobs come back in its pulls: passed over while the store still holds their
// changes, applied when a power cut took those changes from the store after they were pushed.

#include "run_fixture.h"
#include "sync/account_pull.h"
#include "sync/sync_client.h"

namespace brindo::testing {
namespace {

class OwnBlobsTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    a.write(EntityKind::Task, kTask, {{"title", "before"}});
    pair(a, b);
    a.synced();
  }
  std::int64_t remote_txns(Device& d) {
    return d.with([](Store& s) {
      return s.conn.query_value<std::int64_t>("SELECT COUNT(*) FROM txns WHERE kind = 'remote'")
          .value();
    });
  }

  Device a, b;
  TempDir saved;
};

TEST_F(OwnBlobsTest, ChangesAPowerCutTookAfterTheyWerePushedComeBack) {
  a.snapshot(saved / "a.db");
  a.clock().advance(1000);
  a.write(EntityKind::Task, kTask, {{"title", "after"}});
  a.write(EntityKind::Task, kOther, {{"title", "new on A"}});
  ASSERT_EQ(a.synced().sent, 4u);

  a.restore(saved / "a.db");  // the store rolled back past the push; the server kept it
  ASSERT_EQ(a.field(EntityKind::Task, kTask, "title"), "before");
  const SyncReport report = a.synced();
  EXPECT_EQ(report.applied, 4u);
  EXPECT_EQ(report.received, 0u);  // nothing came from another device
  EXPECT_EQ(a.field(EntityKind::Task, kTask, "title"), "after");
  EXPECT_EQ(a.field(EntityKind::Task, kOther, "title"), "new on A");
  EXPECT_EQ(a.unsynced(), 0);
  b.synced();
  EXPECT_EQ(b.field(EntityKind::Task, kTask, "title"), "after");
}

TEST_F(OwnBlobsTest, AnOwnBlobWhoseChangesTheStoreHoldsIsPassedOver) {
  a.clock().advance(1000);
  a.write(EntityKind::Task, kTask, {{"title", "after"}});
  a.synced();
  const auto before = remote_txns(a);
  const SyncReport again = a.synced();  // its own blob is in this pull
  EXPECT_EQ(again.applied, 0u);
  EXPECT_EQ(remote_txns(a), before);

  // A later local edit of the same field stands: the older own blob does not undo it.
  a.clock().advance(1000);
  a.write(EntityKind::Task, kTask, {{"title", "later"}});
  a.with([](Store& s) { ASSERT_TRUE(meta_set(s, "sync_after", std::string("0"))); });
  EXPECT_EQ(a.synced().applied, 0u);
  EXPECT_EQ(a.field(EntityKind::Task, kTask, "title"), "later");
}

TEST_F(OwnBlobsTest, TheBatchesARunPushedArePassedOverUnreadInItsPull) {
  a.snapshot(saved / "a.db");
  a.clock().advance(1000);
  a.write(EntityKind::Task, kTask, {{"title", "after"}});
  ASSERT_EQ(a.synced().sent, 1u);
  const std::int64_t pushed = std::stoll(a.meta("sync_after").value());

  // The store loses the batch again; a pull told that the store holds it does not read it.
  a.restore(saved / "a.db");
  const SyncSettings settings = a.with([](Store& s) { return *read_sync_settings(s).value(); });
  const std::string device = a.with([](Store& s) { return s.device_id; });
  SyncClient client = sync_client(settings.url, settings.secret, device);
  const std::optional<std::filesystem::path> no_files;
  const std::vector<std::int64_t> held = {pushed};
  SyncReport report;
  ASSERT_TRUE(pull_account_pages(
      AccountPull{a.shared(), client, settings.secret, device, no_files, held}, report));
  EXPECT_EQ(report.applied, 0u);
  EXPECT_EQ(a.field(EntityKind::Task, kTask, "title"), "before");
  EXPECT_EQ(a.meta("sync_after"), std::to_string(pushed));
}

}  // namespace
}  // namespace brindo::testing
