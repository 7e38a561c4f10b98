// share_info's members come in a stable order: by the time each joined, then by person id.

#include <gtest/gtest.h>

#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

// Zoe joined one second earlier and comes first although her id sorts last. Ana and Bob share a
// second, so p-a goes before p-b.
TEST_F(ShellFixture, ShareInfoOrdersMembersWhoJoinedInTheSameSecondByPerson) {
  start();
  // Bob is inserted before Ana on purpose: with the order by person gone, insertion order could no
  // longer give the expected list by luck.
  with_store([](Store& store) {
    ASSERT_TRUE(store.conn.execute_batch(
        "INSERT INTO shares(id, project_id, owner, state, deleted) "
        "VALUES ('space-1', 'garden', 1, 'on', 0);"
        "INSERT INTO members(id, project_id, person, name, created_at, deleted) VALUES "
        "('garden:p-b', 'garden', 'p-b', 'Bob', '2026-03-05T07:08:09Z', 0),"
        "('garden:p-a', 'garden', 'p-a', 'Ana', '2026-03-05T07:08:09Z', 0),"
        "('garden:p-z', 'garden', 'p-z', 'Zoe', '2026-03-05T07:08:08Z', 0);"));
  });
  auto info = ASSERT_VALUE(call("share_info", Json{{"projectId", "garden"}}));
  std::vector<std::string> names;
  for (const auto& member : info["members"]) names.push_back(member["name"].get<std::string>());
  // Names are compared as one list, so a missing or extra member fails too.
  EXPECT_EQ(names, (std::vector<std::string>{"Zoe", "Ana", "Bob"}));
}

}  // namespace
}  // namespace brindo::testing
