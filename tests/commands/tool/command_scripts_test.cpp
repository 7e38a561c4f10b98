// The command-runner scripts: each family's commands driven through the real brindo-cmd, every
// reply compared exactly (script_session.h describes the script lines).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/tool/script_session.h"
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
