// One bad item in the account's log is passed over with a line in the report, and the run goes
// on; only a log in which nothing opens still stops the run with the sync code's message.

#include <string>
#include <vector>

#include "core/base/base64.h"
#include "run_fixture.h"
#include "support/result_asserts.h"
#include "sync/envelope.h"
#include "sync/sync_client.h"
#include "sync/sync_key.h"

namespace brindo::testing {
namespace {

class BadItemsTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    a.write(EntityKind::Task, kTask, {{"title", "before"}});
    code = pair(a, b);
  }
  // Pushes `sealed` to the account's log as a device of the user's that is neither A nor B.
  void push_from_elsewhere(const Bytes& sealed, bool file = false) {
    SyncClient client = sync_client(url(), parse_sync_code(code).value(), "0e15e000");
    if (file) {
      ASSERT_OK(push_account_file(client, sealed));
    } else {
      ASSERT_OK(push_account(client, sealed));
    }
  }
  Bytes sealed(const std::vector<RemoteChange>& changes) {
    return seal_changes(parse_sync_code(code).value(), changes).value();
  }
  // A's title edit, one second later, pushed after whatever went before it.
  void a_renames(const std::string& title) {
    a.clock().advance(1000);
    a.write(EntityKind::Task, kTask, {{"title", title}});
    a.synced();
  }
  Json title_on_b() { return b.field(EntityKind::Task, kTask, "title"); }

  Device a, b;
  std::string code;
};

TEST_F(BadItemsTest, ABlobThatDoesNotOpenWhileOthersDoIsPassedOver) {
  SyncKey other{};
  other.fill(7);
  push_from_elsewhere(seal_changes(other, {}).value());
  a_renames("after");
  const auto after = b.meta("sync_after");

  const auto report = ASSERT_VALUE(b.sync());
  EXPECT_EQ(title_on_b(), "after");
  ASSERT_EQ(report.skipped.size(), 1u);
  EXPECT_EQ(report.skipped[0],
            "Passed over item " + std::to_string(std::stoll(*after) + 1) +
                " of the account's log: it could not be decrypted, though the log's other items "
                "can.");
  // Passed over for good: the next run does not meet it again.
  EXPECT_TRUE(b.synced().skipped.empty());
}

TEST_F(BadItemsTest, ALogInWhichNothingOpensStillBlamesTheSyncCode) {
  // A device that joins an account whose every blob is sealed under another key.
  SyncKey secret{};
  secret.fill(9);
  SyncKey other{};
  other.fill(7);
  SyncClient client = sync_client(url(), secret, "0e15e000");
  ASSERT_OK(push_account(client, seal_changes(other, {}).value()));
  ASSERT_OK(push_account(client, seal_changes(other, {}).value()));
  Device c;
  c.enable(url(), format_sync_code(secret));
  const auto before = c.meta("sync_after");
  const auto report = c.sync();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().full(), kUndecryptable);
  EXPECT_EQ(c.meta("sync_after"), before);
}

TEST_F(BadItemsTest, NullForAFieldThatCannotBeEmptyIsPassedOverAndTheRestApplied) {
  push_from_elsewhere(sealed({
      RemoteChange{"1772694489700-00000-0e15e000", "0e15e000", "task", kOther, "title", "Kept"},
      RemoteChange{"1772694489700-00001-0e15e000", "0e15e000", "task", kOther, "deleted", 0},
      RemoteChange{"1772694489700-00002-0e15e000", "0e15e000", "task", kTask, "title", nullptr},
  }));
  a_renames("after");

  const auto report = ASSERT_VALUE(b.sync());
  EXPECT_EQ(title_on_b(), "after");
  EXPECT_EQ(b.field(EntityKind::Task, kOther, "title"), "Kept");
  EXPECT_EQ(report.skipped,
            std::vector<std::string>{"Passed over a change from device 0e15e000: the title of "
                                     "the task " +
                                     kTask + " cannot be null."});
  a.synced();
  EXPECT_EQ(a.field(EntityKind::Task, kOther, "title"), "Kept");
  EXPECT_EQ(a.field(EntityKind::Task, kTask, "title"), "after");
}

TEST_F(BadItemsTest, AFileWhosePathLeavesTheAttachmentsFolderIsNotWrittenAndTheRunGoesOn) {
  const SyncKey secret = parse_sync_code(code).value();
  for (const char* path : {"../outside.txt", "f1/../../outside.txt"})
    push_from_elsewhere(seal_envelope(secret, serialize_file_blob(FileBlob{
                                                  "a1", path, base64_encode(to_bytes("x"))}))
                            .value(),
                        true);
  a_renames("after");

  const auto report = ASSERT_VALUE(b.sync());
  EXPECT_EQ(title_on_b(), "after");
  ASSERT_EQ(report.skipped.size(), 2u);
  EXPECT_NE(report.skipped[0].find("the file \"../outside.txt\" was not written: bad file path "
                                   "from sync"),
            std::string::npos)
      << report.skipped[0];
  EXPECT_FALSE(std::filesystem::exists(b.files().parent_path() / "outside.txt"));
  EXPECT_EQ(report.files, 0u);
}

TEST_F(BadItemsTest, ABlobDamagedOnTheWayIsFetchedAgainNotPassedOver) {
  a_renames("after");
  fault({{"path", "/v1/pull"}, {"kind", "corrupt"}});
  const auto report = ASSERT_VALUE(b.sync());
  EXPECT_TRUE(report.skipped.empty());
  EXPECT_EQ(title_on_b(), "after");
}

}  // namespace
}  // namespace brindo::testing
