/*
 * Covers links from their text to their effect. The LinkForm tests check parsing and the choice of
 * scheme as plain functions; the Links tests pass links as program arguments, either to a first
 * start or to a second start that the running instance receives. A link then shows in emitted
 * "open-task" events, in the task's status, or in what "take_tapped" returns.
 */
#include <gtest/gtest.h>

#include "shell/links.h"
#include "shell/support/shell_fixture.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

TEST(LinkForm, ReadsOnlyLinksOfTheGivenScheme) {
  struct Case {
    const char* text;
    std::optional<LinkParts> parts;
  };
  // Trailing slashes are dropped, but an empty id, a further path part, a leading space or a
  // capital in the scheme gives no link. "abc" passes and "xyz" does not: the accepted ids hold
  // only hexadecimal digits and hyphens.
  for (const Case& c : {
           Case{"brindo://task/ABC-123/", LinkParts{"task", "ABC-123"}},
           Case{"brindo://task/abc//", LinkParts{"task", "abc"}},
           Case{"brindo://open/abc", LinkParts{"open", "abc"}},
           Case{"brindo://task/", std::nullopt},
           Case{"brindo://task", std::nullopt},
           Case{"Brindo://task/abc", std::nullopt},
           Case{" brindo://task/abc", std::nullopt},
           Case{"brindo:task/abc", std::nullopt},
           Case{"brindo://task/ab/cd", std::nullopt},
           Case{"brindo://task/xyz", std::nullopt},
           Case{"brindo-dev://task/abc", std::nullopt},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_link(c.text, "brindo"), c.parts);
  }
  EXPECT_EQ(parse_link("brindo-dev://done/1f", "brindo-dev"), (LinkParts{"done", "1f"}));
}

TEST(LinkForm, DevelopmentBuildsUseTheirOwnScheme) {
  EXPECT_EQ(link_scheme(std::filesystem::path("/opt/brindo/brindo")), "brindo");
  EXPECT_EQ(link_scheme(std::filesystem::path("/src/target/debug/brindo")), "brindo-dev");
  EXPECT_EQ(link_scheme(std::filesystem::path("/src/target/release/brindo")), "brindo-dev");
  // "Debug" without a "target" folder above it does not count as a development build.
  EXPECT_EQ(link_scheme(std::filesystem::path("/src/Debug/brindo")), "brindo");
  EXPECT_EQ(link_scheme(std::nullopt), "brindo-dev");
}

class Links : public ShellFixture {
 protected:
  std::string add_task() {
    auto id = call("capture", {{"title", "Pay rent"}});
    EXPECT_TRUE(id);
    return *id;
  }
};

TEST_F(Links, ASecondStartHandsOverItsFirstLink) {
  start(environment({"--hidden"}));
  std::string id = add_task();
  // Only the first link is obeyed: the task opens, and the "done" link after it leaves the status
  // "open".
  platform.second_start({kProgram, "--hidden", "brindo://task/" + id, "brindo://done/" + id});
  EXPECT_THAT(platform.emitted("open-task"), ElementsAre(id));
  EXPECT_TRUE(platform.window("main")->visible);
  EXPECT_EQ((*call("task", {{"id", id}}))["row"]["status"], "open");

  // The same link again within 10 s acts once; after 10 s it acts again.
  platform.second_start({kProgram, "brindo://task/" + id});
  EXPECT_EQ(platform.emitted("open-task").size(), 1u);
  // Exactly 10 s is already enough for the repeat to act.
  clock.advance(10s);
  platform.second_start({kProgram, "brindo://task/" + id});
  EXPECT_EQ(platform.emitted("open-task").size(), 2u);
}

TEST_F(Links, ASecondStartWithoutALinkShowsTheMainWindow) {
  start(environment({"--hidden"}));
  platform.second_start({kProgram, "--hidden"});
  EXPECT_TRUE(platform.window("main")->visible);
  EXPECT_TRUE(platform.emitted("open-task").empty());
}

TEST_F(Links, ADoneLinkCompletesTheTask) {
  start();
  std::string id = add_task();
  platform.second_start({kProgram, "brindo://done/" + id});
  EXPECT_EQ((*call("task", {{"id", id}}))["row"]["status"], "done");
}

TEST_F(Links, ATaskLinkAtStartIsKeptForThePageOnce) {
  std::string id = "3f2a9c1e-77b0-4c1d-9a55-0e8d2b6f4a10";
  // No event goes out at start; the first id waits for "take_tapped", which empties it, so the
  // second call gets null. The later "abc" link is dropped.
  start(environment({"--hidden", "brindo://task/" + id, "brindo://task/abc"}));
  EXPECT_TRUE(platform.emitted("open-task").empty());
  EXPECT_EQ(call("take_tapped").value(), Json(id));
  EXPECT_EQ(call("take_tapped").value(), Json(nullptr));
}

}  // namespace
}  // namespace brindo::testing
