// brindo-cmd end to end: a short script on standard input, one reply per line.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/model/capture.h"
#include "core/model/startup_fixes.h"
#include "core/store/meta_keys.h"
#include "core/store/store.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;
};

ToolRun run_tool(const testing::TempDir& dir, const std::string& args, const std::string& script) {
  {
    std::ofstream in(dir / "script.jsonl", std::ios::binary);
    in << script;
  }
  const std::string command =
      std::string("'") + BRINDO_CMD_EXE + "' " + args + " < '" + (dir / "script.jsonl").string() +
      "' > '" + (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = testing::read_file(dir / "out.txt");
  run.err = testing::read_file(dir / "err.txt");
  return run;
}

TEST(BrindoCmd, RunsAScriptThroughTheRouter) {
  testing::TempDir dir;
  const auto db = dir / "data" / "brindo.db";
  std::filesystem::create_directories(dir / "data");
  {
    auto store = open_store(db.string());
    ASSERT_TRUE(store);
    ASSERT_OK(capture(*store, "Buy milk", Placement{}));
    // brindo-cmd starts as the desktop does, start-up fixes included; a database the desktop
    // has opened before has had its one-time fix already.
    ASSERT_OK(meta_set(*store, meta_key::kManualOrder, "1"));
  }
  const ToolRun run =
      run_tool(dir, "--db '" + db.string() + "'",
               "{\"cmd\":\"undo\"}\n"
               "{\"cmd\":\"undo\"}\n"
               "\n"
               "{\"cmd\":\"redo\",\"args\":{\"ignored\":true}}\n"
               "{\"cmd\":\"note_slow\",\"args\":{\"what\":\"first\",\"what\":\"last\"}}\r\n"
               "{\"cmd\":\"note_slow\"}\n"
               "{\"cmd\":\"Undo\",\"args\":{}}\n"
               "not json\n"
               "{\"args\":{}}\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\"ok\":\"Add \\\"Buy milk\\\"\"}\n"
            "{\"ok\":null}\n"
            "{\"ok\":\"Add \\\"Buy milk\\\"\"}\n"
            "{\"ok\":null}\n"
            "{\"err\":\"invalid args `what` for command `note_slow`: command note_slow missing "
            "required key what\"}\n"
            "{\"err\":\"Command Undo not found\"}\n"
            "{\"err\":\"not JSON: expected ident at line 1 column 2\"}\n"
            "{\"err\":\"a line is an object with the command name under \\\"cmd\\\"\"}\n");
  EXPECT_TRUE(std::filesystem::exists(db));
  // The page's note is there with the last of its duplicated keys; on a loaded machine the
  // start's background work may write its own slow lines around it.
  const std::string log = testing::read_file(dir / "data" / "slow.log");
  EXPECT_NE(log.find(" window: last\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(" window: first"), std::string::npos) << log;
}

// The README's session: capture, edit, complete, undo, then the Inbox and the sidebar.
TEST(BrindoCmd, RunsTheReadmeScenario) {
  testing::TempDir dir;
  const std::string command = std::string("'") + BRINDO_CMD_SCENARIO + "' '" + BRINDO_CMD_EXE +
                              "' '" + (dir / "brindo.db").string() + "' > '" +
                              (dir / "out.txt").string() + "' 2>&1";
  const int raw = std::system(command.c_str());
  const std::string out = testing::read_file(dir / "out.txt");
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << out;

  std::vector<std::string> replies;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("< ")) replies.push_back(line.substr(2));
  }
  ASSERT_EQ(replies.size(), 6u) << out;
  for (const auto& reply : replies) EXPECT_TRUE(reply.starts_with("{\"ok\":")) << reply;
  EXPECT_EQ(replies[3], "{\"ok\":\"Complete \\\"Call the dentist about Friday\\\"\"}");

  const Json inbox = parse_json(replies[4]).value().at("ok");
  ASSERT_EQ(inbox.size(), 1u);
  EXPECT_EQ(inbox[0].at("title"), "Call the dentist about Friday");
  EXPECT_EQ(inbox[0].at("status"), "open");
  EXPECT_EQ(inbox[0].at("important"), true);

  const Json sidebar = parse_json(replies[5]).value().at("ok");
  EXPECT_EQ(sidebar.at("counts").at("inbox"), 1);
  EXPECT_EQ(sidebar.at("counts").at("starred"), 1);
  EXPECT_EQ(sidebar.at("undo"), "Edit \"Call the dentist\"");
}

// At the end of its input the tool writes the log back into the database file and leaves no
// log behind: the file alone, as a person copies it, holds what the script did.
TEST(BrindoCmd, TheEndLeavesTheDatabaseFileWhole) {
  testing::TempDir dir;
  const auto db = dir / "brindo.db";
  std::string script;
  for (int i = 0; i < 20; ++i)
    script += R"({"cmd":"capture","args":{"title":"Task )" + std::to_string(i) + "\"}}\n";
  const ToolRun run = run_tool(dir, "--db '" + db.string() + "'", script);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto wal = std::filesystem::path(db.string() + "-wal");
  EXPECT_TRUE(!std::filesystem::exists(wal) || std::filesystem::file_size(wal) == 0);
  auto conn = ASSERT_VALUE(Connection::open("file:" + db.string() + "?immutable=1",
                                            SQLITE_OPEN_READONLY | SQLITE_OPEN_URI));
  EXPECT_EQ(conn.query_value<std::int64_t>("SELECT COUNT(*) FROM tasks WHERE deleted = 0").value(),
            20);
}

TEST(BrindoCmd, AWrongCommandLineFails) {
  testing::TempDir dir;
  const ToolRun run = run_tool(dir, "--database x", "");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "brindo-cmd: usage: brindo-cmd [--db PATH]\n");
}

}  // namespace
}  // namespace brindo
