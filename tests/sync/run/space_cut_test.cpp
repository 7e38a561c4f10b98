// A shared project large enough that its first push into the space goes as two envelopes, the
// cut falling between a task's "deleted" and the move that put it into the project, and the
// server's pages falling between the envelopes (one blob a page here, as large envelopes of
// long notes fill the default 8 MiB pages): the member who joins gets every task alive.

#include <random>

#include "core/base/base64.h"
#include "share_fixture.h"
#include "support/result_asserts.h"
#include "sync/envelope.h"
#include "sync/payload_records.h"
#include "sync/sync_client.h"

namespace brindo::testing {
namespace {

constexpr int kTasks = 3000;
constexpr std::size_t kNoteBytes = 64;

// Task ids in the order the space receives them (ascending).
std::string task_id(int n) {
  const std::string digits = std::to_string(n);
  return "bbbbbbbb-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits;
}

class SpaceCutTest : public SyncRunTest {
 protected:
  void configure(sync_server::ServerOptions& options) override { options.page_items = 1; }
  void SetUp() override {
    SyncRunTest::SetUp();
    alice.enable(url());
    alice.synced();
    bob.enable(url());
    bob.synced();
  }

  static SyncRunOptions options(Device& d) {
    SyncRunOptions run;
    run.files_folder = d.files();
    return run;
  }

  // Tasks captured into the Inbox with notes, then all moved into the project: each sends
  // created_at, title, notes, sort, deleted, then project_id and list, then its arrival (its
  // "deleted" 0 under the move's clock).
  void write_tasks() {
    alice.write(EntityKind::Project, kProject, {{"title", "Garden"}});
    std::mt19937 random(7);
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    alice.with([&](Store& s) {
      auto captured = begin_txn(s, "Capture", TxnKind::Do).value();
      for (int n = 0; n < kTasks; ++n) {
        std::string notes(kNoteBytes, ' ');
        for (char& c : notes) c = letters[random() % letters.size()];
        FieldValues fields = {{"title", "Task " + std::to_string(n)}, {"notes", notes}};
        fields.emplace_back("sort", n);
        // Four tasks carry one field more, so that the cut of 20,000 changes falls right after
        // a task's "deleted" (the project's and the member row's changes come first).
        if (n < 4) fields.emplace_back("urgent", 1);
        ASSERT_OK(insert_row_with_id(captured, EntityKind::Task, task_id(n), fields));
      }
      ASSERT_OK(commit_txn(std::move(captured)));
      auto moved = begin_txn(s, "Move", TxnKind::Do).value();
      for (int n = 0; n < kTasks; ++n) {
        ASSERT_OK(set_field(moved, EntityKind::Task, task_id(n), "project_id", kProject));
        ASSERT_OK(set_field(moved, EntityKind::Task, task_id(n), "list", "next"));
      }
      ASSERT_OK(commit_txn(std::move(moved)));
    });
  }

  // The change batches in the space, in order, opened with the space key.
  std::vector<std::vector<RemoteChange>> space_batches(const std::string& space) {
    const SyncKey key = alice.with([&](Store& s) { return space_key_of_share(s, space).value(); });
    SyncClient client = sync_client(url(), alice_secret(), "0000000a");
    std::vector<std::vector<RemoteChange>> batches;
    std::int64_t after = 0;
    for (;;) {
      const auto page = pull_space(client, space, after).value().reply.blobs;
      if (page.empty()) return batches;
      pages.push_back(page.size());
      for (const PullItem& item : page) {
        after = item.seq;
        const Bytes payload = open_envelope(key, base64_decode(item.blob).value()).value();
        if (is_change_batch(payload)) batches.push_back(read_change_batch(payload).value());
      }
    }
  }
  SyncKey alice_secret() {
    return alice.with([](Store& s) { return read_sync_settings(s).value()->secret; });
  }

  Device alice, bob;
  std::vector<std::size_t> pages;
};

TEST_F(SpaceCutTest, EveryTaskOfALargeShareLivesOnTheJoinersDevice) {
  write_tasks();
  const std::string link = create_share(alice.shared(), kProject, "Alice", options(alice)).value();
  const std::string space =
      alice.with([](Store& s) { return active_share_of_project(s, kProject).value().value(); });

  // The fault this guards against needs the cut where it is: check it lies there.
  const auto batches = space_batches(space);
  ASSERT_EQ(batches.size(), 2u);
  ASSERT_EQ(batches[0].size(), kChangesPerEnvelope);
  EXPECT_EQ(batches[0].back().f, "deleted");
  EXPECT_EQ(batches[1].front().f, "project_id");
  EXPECT_EQ(batches[0].back().i, batches[1].front().i);
  EXPECT_EQ(pages.front(), 1u);

  ASSERT_OK(join_share(bob.shared(), link, "Bob", options(bob)));
  const auto live = bob.with([](Store& s) {
    return s.conn
        .query_value<std::int64_t>(
            "SELECT COUNT(*) FROM tasks WHERE project_id = ?1 AND deleted = 0 AND list = 'next'",
            {kProject})
        .value();
  });
  EXPECT_EQ(live, kTasks);
  EXPECT_EQ(bob.field(EntityKind::Task, batches[1].front().i, "deleted"), 0);
}

}  // namespace
}  // namespace brindo::testing
