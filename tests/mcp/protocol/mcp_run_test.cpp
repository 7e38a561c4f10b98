/*
 * These tests run mcp_run with substituted services and check the order of its steps. The database
 * path is settled and checked first, then the database is opened, and only then are the HTTP
 * switches read and the server called. The fixture records paths asked for and opened, so a test
 * can show how far a run got.
 */
#include "mcp/mcp_run.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

// Services that record which database was opened instead of opening one.
class McpRunTest : public ::testing::Test {
 protected:
  McpRunTest() {
    services_.default_database_path = [this]() -> Result<std::string> {
      ++default_asked_;
      return std::string("/data/brindo.db");
    };
    services_.open_database = [this](const std::string& path) -> Result<McpDatabase> {
      opened_.push_back(path);
      if (path == "locked.db")
        return fail(Error::wrap("opening locked.db", Error("database is locked")));
      // An empty McpDatabase is enough, since each run here ends before any tool is called.
      return McpDatabase{};
    };
  }

  std::string run(std::vector<std::string> args) {
    // The program's own name goes first, as in a real argument list.
    args.insert(args.begin(), "brindo");
    Status status = mcp_run(args, services_);
    return status ? "ok" : status.error().full();
  }

  McpServices services_;
  int default_asked_ = 0;
  std::vector<std::string> opened_;
};

TEST_F(McpRunTest, DbNeedsAValueBeforeAnythingIsOpened) {
  EXPECT_EQ(run({"--mcp", "--db"}), "--db needs a value");
  EXPECT_EQ(run({"--mcp", "--db", ""}), "--db needs a value");  // not a throwaway database
  EXPECT_EQ(default_asked_, 0);
  EXPECT_TRUE(opened_.empty());
}

TEST_F(McpRunTest, DatabasesThatAreNotFilesAreRefusedBeforeAnythingIsOpened) {
  EXPECT_EQ(run({"--mcp", "--db", ":memory:"}),
            "the database path \":memory:\" names no file: every change would be lost");
  EXPECT_EQ(run({"--mcp", "--db", "file:t.db?mode=memory"}),
            "the database path \"file:t.db?mode=memory\" is a URI, not a file path");
  // The length is given because a C string would end at the NUL, leaving just "a".
  EXPECT_EQ(run({"--mcp", "--db", std::string("a\0b.db", 6)}),
            "the database path holds a NUL character");
  // The default path goes through the same check as one given with --db.
  services_.default_database_path = []() -> Result<std::string> { return std::string(":memory:"); };
  EXPECT_EQ(run({"--mcp"}),
            "the database path \":memory:\" names no file: every change would be lost");
  EXPECT_TRUE(opened_.empty());
}

TEST_F(McpRunTest, HttpSwitchesAreCheckedOnceTheDatabaseIsOpen) {
  EXPECT_EQ(run({"--mcp", "--db", "a.db", "--http", "127.0.0.1:1"}), "--http needs --token");
  EXPECT_EQ(run({"--mcp", "--http", "127.0.0.1:1", "--token", "short"}),
            "the token must be at least 24 characters");
  // Both runs failed on their switches, yet both had opened their database by then.
  EXPECT_EQ(opened_, (std::vector<std::string>{"a.db", "/data/brindo.db"}));
  EXPECT_EQ(default_asked_, 1);
}

TEST_F(McpRunTest, HttpIsServedByTheProgramsServerWithTheSwitches) {
  const std::string token(24, 't');
  // The fixture sets no serve_http, which mcp_run reports as an error instead of calling it.
  EXPECT_EQ(run({"--mcp", "--db", "a.db", "--http", "127.0.0.1:7", "--token", token}),
            "this program serves no HTTP");
  std::vector<std::string> served;
  services_.serve_http = [&](RpcRouter&, const HttpOptions& options) -> Status {
    served.push_back(options.address + " " + options.token);
    // The failure comes back unchanged as the result of mcp_run.
    return fail("stopped");
  };
  EXPECT_EQ(run({"--mcp", "--db", "a.db", "--http", "127.0.0.1:7", "--token", token}), "stopped");
  EXPECT_EQ(served, (std::vector<std::string>{"127.0.0.1:7 " + token}));
}

TEST_F(McpRunTest, AnOpenFailureEndsTheRunWithItsChain) {
  // The missing token goes unreported because opening fails first.
  EXPECT_EQ(run({"--mcp", "--db", "locked.db", "--http", "127.0.0.1:1"}),
            "opening locked.db: database is locked");
}

}  // namespace
}  // namespace brindo
