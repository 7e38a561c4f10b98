// Several processes writing one database file (the window, MCP servers) keep one clock: each
// writing transaction starts from the later of its own clock and the one stored in the file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/store/remote.h"
#include "core/store/txn.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

class SharedClockTest : public ::testing::Test {
 protected:
  // A second store on the same file, opened now (so its clock is what the file held now).
  Store open_beside() {
    auto other = open_store(window_.path(), window_.clock());
    EXPECT_TRUE(other) << other.error().full();
    return std::move(*other);
  }
  // Sets one field in a transaction of its own; gives the change's clock text.
  std::string edit(Store& store, const std::string& id, const char* field, const Json& value) {
    auto txn = begin_txn(store, "Edit", TxnKind::Do);
    EXPECT_TRUE(txn) << txn.error().full();
    auto r = set_field(*txn, EntityKind::Task, id, field, value);
    EXPECT_TRUE(r) << r.error().full();
    EXPECT_TRUE(commit_txn(std::move(*txn)));
    return store.conn.query_value<std::string>("SELECT hlc FROM changes ORDER BY seq DESC LIMIT 1")
        .value();
  }
  std::string make_task(Store& store) {
    auto txn = begin_txn(store, "Add", TxnKind::Do).value();
    auto id = insert_row(txn, EntityKind::Task, {{"title", "Buy milk"}}).value();
    EXPECT_TRUE(commit_txn(std::move(txn)));
    return id;
  }

  TempStore window_;
};

TEST_F(SharedClockTest, AnotherProcessStampsAfterAClockMergedFromAPeer) {
  const std::string id = make_task(*window_);
  Store assistant = open_beside();

  // The window pulls a change from a peer whose clock runs ten minutes fast.
  const std::string peer_clock =
      clock_text(Hlc{window_.clock().now_ms() + 10 * 60 * 1000, 3}, "fa57fa57");
  ASSERT_EQ(apply_remote_changes(*window_,
                                 std::vector<RemoteChange>{RemoteChange{peer_clock, "fa57fa57",
                                                                        "task", id, "notes", "n"}},
                                 false)
                .value(),
            1u);

  // The assistant, opened before that, edits the same task afterwards: its stamps are later.
  const std::string later = edit(assistant, id, "notes", "from the assistant");
  EXPECT_GT(later, peer_clock);
  EXPECT_GT(edit(assistant, id, "title", "Buy oat milk"), peer_clock);
  // And the window, ticking after the assistant, goes on from the assistant's stamps.
  EXPECT_GT(edit(*window_, id, "title", "Buy oat milk and bread"), later);
}

TEST_F(SharedClockTest, TwoServersUnderOneDeviceIdNeverRepeatAStamp) {
  const std::string id = make_task(*window_);
  Store first = open_beside();
  Store second = open_beside();
  ASSERT_OK(meta_init(first, "device_id_claude"));
  ASSERT_OK(meta_init(second, "device_id_claude"));
  ASSERT_EQ(first.device_id, second.device_id);

  // The wall clock stands still: only the shared counter tells the stamps apart.
  std::vector<std::string> stamps;
  for (int i = 0; i < 4; ++i) {
    stamps.push_back(edit(first, id, "notes", "first " + std::to_string(i)));
    stamps.push_back(edit(second, id, "notes", "second " + std::to_string(i)));
  }
  for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_LT(stamps[i - 1], stamps[i]) << i;
}

TEST_F(SharedClockTest, StoredClockOnlyMovesForward) {
  const std::string id = make_task(*window_);
  Store behind = open_beside();
  Store puller = open_beside();
  window_.clock().advance(60 * 1000);
  edit(*window_, id, "notes", "a minute later");
  const std::string stored = meta_get(*window_, "hlc").value().value();

  // Stores whose own clocks are behind write no older clock back into the file: not through
  // a local edit, nor through a pulled batch that applies nothing.
  window_.clock().advance(-60 * 1000);
  ASSERT_OK(apply_remote_changes(puller, {}, false));
  EXPECT_EQ(meta_get(puller, "hlc").value().value(), stored);
  edit(behind, id, "title", "Renamed");
  EXPECT_GT(meta_get(behind, "hlc").value().value(), stored);
}

}  // namespace
}  // namespace brindo
