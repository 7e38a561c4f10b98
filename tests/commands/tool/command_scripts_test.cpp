// The command-runner scripts: each family's commands driven through the real brindo-cmd, every
// reply compared exactly (script_session.h describes the script lines).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/tool/script_session.h"
#include "mstodo_online/fake_microsoft.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

const fs::path kScripts = fs::path(BRINDO_CMD_SCRIPTS) / "scripts";

class CommandScriptTest : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandScriptTest, RepliesAsWritten) {
  testing::TempDir dir;
  const auto problems = testing::run_command_script(
      BRINDO_CMD_EXE, kScripts / GetParam(), fs::path(BRINDO_CMD_SCRIPTS) / "fixtures", dir.path());
  for (const auto& problem : problems) ADD_FAILURE() << problem;
}

INSTANTIATE_TEST_SUITE_P(Families, CommandScriptTest,
                         ::testing::Values("imports.cmds", "attachments.cmds", "links.cmds",
                                           "reminders.cmds"),
                         [](const auto& info) { return fs::path(info.param).stem().string(); });

// The online To Do import against the scripted Microsoft services: the tool signs in at their
// addresses (a test instance may point it there) and the recording opener plays the browser.
TEST(OnlineToDoScript, RepliesAsWritten) {
  testing::FakeMicrosoft microsoft;
  testing::script_two_lists(microsoft);
  testing::TempDir dir;
  const MsTodoEndpoints at = microsoft.endpoints();
  const testing::ScriptExtras extras{
      .env = {"BRINDO_DB=" + (dir.path() / "brindo.db").string(),
              "BRINDO_MSTODO_LOGIN_URL=" + at.authority,
              "BRINDO_MSTODO_GRAPH_URL=" + at.graph_base},
      .vars = {{"login", at.authority}},
      .browse = at.authority + "/authorize?",
  };
  const auto problems =
      testing::run_command_script(BRINDO_CMD_EXE, kScripts / "mstodo_online.cmds",
                                  fs::path(BRINDO_CMD_SCRIPTS) / "fixtures", dir.path(), extras);
  for (const auto& problem : problems) ADD_FAILURE() << problem;
}

TEST(ScriptLines, NamesAreLearnedThenHeld) {
  std::map<std::string, std::string> vars{{"dir", "/d"}};
  EXPECT_TRUE(testing::match_line(R"({"ok":"$id"})", R"({"ok":"abc"})", vars));
  EXPECT_EQ(vars["id"], "abc");
  EXPECT_FALSE(testing::match_line(R"({"ok":"$id"})", R"({"ok":"abd"})", vars));
  EXPECT_TRUE(testing::match_line("$dir/files/$f/a.txt", "/d/files/x-1/a.txt", vars));
  EXPECT_EQ(vars["f"], "x-1");
  EXPECT_TRUE(testing::match_line("cost $$5", "cost $5", vars));
  EXPECT_EQ(testing::substitute(R"({"id":"$id","n":"$$x","u":"$unknown"})", vars),
            R"({"id":"abc","n":"$x","u":"$unknown"})");
}

}  // namespace
}  // namespace brindo
