#include <gtest/gtest.h>

#include "core/model/capture.h"
#include "shell/support/shell_fixture.h"
#include "support/result_asserts.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

class Watcher : public ShellFixture {};

TEST_F(Watcher, AnotherProcessChangeReachesThePageWithinOnePeriod) {
  start();  // a fresh database: no transaction yet
  clock.advance(3s);
  EXPECT_TRUE(platform.emitted("synced").empty());

  // The MCP server writes the same file on a connection of its own.
  auto assistant = open_store(default_db().string(), clock.wall());
  ASSERT_TRUE(assistant);
  ASSERT_OK(capture(*assistant, "From the assistant", Placement{}));
  clock.advance(3s);
  EXPECT_THAT(platform.emitted("synced"), ElementsAre(1));

  // The window's own changes are published by their command and not reported again.
  ASSERT_TRUE(call("capture", {{"title", "Mine"}}));
  clock.advance(6s);
  EXPECT_EQ(platform.emitted("synced").size(), 1u);
}

TEST_F(Watcher, TheFirstPassOnlyLearnsWhereTheLogStands) {
  std::filesystem::create_directories(data_folder());
  {
    auto store = open_store(default_db().string(), clock.wall());
    ASSERT_TRUE(store);
    ASSERT_OK(capture(*store, "Old", Placement{}));
  }
  start();
  clock.advance(9s);
  EXPECT_TRUE(platform.emitted("synced").empty());
}

}  // namespace
}  // namespace brindo::testing
