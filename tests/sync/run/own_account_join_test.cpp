// A device of the sharing user's own account that opens an invite link: it is the same person as
// the owner, so the join must leave the owner's standing and the member list as they are.

#include <gmock/gmock.h>

#include "share_fixture.h"

namespace brindo::testing {
namespace {

using ::testing::UnorderedElementsAre;

class OwnAccountJoinTest : public ShareTest {
 protected:
  // The member list as the share panel reads it: the project's live member rows, with "(you)"
  // behind this device's own person. The devices' clocks are fixed, so rows made on different
  // devices bear the same time and their order is left open.
  static std::vector<std::string> members(Device& d) {
    return d.with([](Store& s) {
      const std::string me = meta_get(s, "person").value().value_or("");
      std::vector<std::string> out;
      auto rows = s.conn
                      .query_column<std::string>(
                          "SELECT person || ' ' || name FROM members WHERE project_id = ?1 AND "
                          "deleted = 0 ORDER BY created_at",
                          {kProject})
                      .value();
      for (const std::string& row : rows) {
        const std::string person = row.substr(0, row.find(' '));
        out.push_back(row.substr(row.find(' ') + 1) + (person == me ? " (you)" : ""));
      }
      return out;
    });
  }
};

TEST_F(OwnAccountJoinTest, TheOwnersOtherDeviceJoiningKeepsOwnerAndMembers) {
  const std::string link = share();
  join(b1, link, "Bob");
  const std::string space = space_of_project(a1);
  spaced(b1);
  spaced(a1);
  ASSERT_THAT(members(a1), UnorderedElementsAre("Alice (you)", "Bob"));

  // Alice's second device has not synced since the share was made; it opens a fresh invite.
  const std::string second = share();
  EXPECT_EQ(join(a2, second, "Alice on the phone"), kProject);
  EXPECT_THAT(members(a2), UnorderedElementsAre("Alice (you)", "Bob"));
  EXPECT_EQ(share_field(a2, space, "owner"), 1);
  EXPECT_EQ(share_field(a2, space, "state"), "on");

  // Nothing of the owner's standing travels back to her first device or to Bob.
  spaced(a2);
  spaced(a1);
  spaced(b1);
  EXPECT_EQ(share_field(a1, space, "owner"), 1);
  EXPECT_THAT(members(a1), UnorderedElementsAre("Alice (you)", "Bob"));
  EXPECT_THAT(members(b1), UnorderedElementsAre("Alice", "Bob (you)"));
}

}  // namespace
}  // namespace brindo::testing
