#pragma once
// The store of share_store.h with two shared projects and a task in the Inbox, and the page
// gate's calls as a member reads pages of either space.

#include <string>
#include <vector>

#include "share_store.h"
#include "sync/space_apply.h"

namespace brindo::testing {

// "p1" is shared in "sp"; "p3" in "sq"; "p2" is not shared.
class SpaceMovesTest : public ShareStoreTest {
 protected:
  void SetUp() override {
    ShareStoreTest::SetUp();
    write(EntityKind::Project, "p3", {{"title", "Shed"}});
    for (const auto& [space, project] : {std::pair{"sp", "p1"}, {"sq", "p3"}})
      write(EntityKind::Share, space,
            {{"project_id", project},
             {"space_key", std::string(64, 'a')},
             {"owner", 0},
             {"state", "on"}});
    write(EntityKind::Task, "inbox", {{"title", "Call the bank"}});
  }

  // A clock of another member's, `n` seconds after the case began. Each case begins a minute
  // after the last, past whatever the store's clock took from the clocks it applied.
  std::string at(int n) const {
    const std::string digits = std::to_string(kDefaultNowMs + (base_ + n) * 1000);
    return std::string(13 - digits.size(), '0') + digits + "-00000-0000000b";
  }
  void apply(const ActiveShare& share, const std::vector<RemoteChange>& changes) {
    auto applied = apply_space_changes(db(), share, "me000000", changes);
    EXPECT_TRUE(applied) << applied.error().full();
  }
  void release(const ActiveShare& share) {
    auto applied = release_waiting_moves(db(), share, "me000000");
    EXPECT_TRUE(applied) << applied.error().full();
  }
  bool live_in(const std::string& task, const char* project) {
    return field(EntityKind::Task, task, "deleted") == 0 &&
           field(EntityKind::Task, task, "project_id") == project;
  }
  std::int64_t waiting() {
    return count("SELECT COUNT(*) FROM meta WHERE key LIKE 'space_move:%'");
  }

  int base_ = 0;
  const ActiveShare garden_{"sp", "p1"};
  const ActiveShare shed_{"sq", "p3"};
};

}  // namespace brindo::testing
