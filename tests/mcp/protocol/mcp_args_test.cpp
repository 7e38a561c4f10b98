/*
 * These tests cover what the MCP mode reads from its command line: the value of a switch, the HTTP
 * options with their token, the mode switch itself, the listen address and the folder for files.
 * Most cases flatten the outcome to one string, with "!" marking an error, so that a table can
 * hold successes and failures alike. The token tests also write real files, because permissions
 * and file type decide whether a token file is accepted.
 */
#include "mcp/mcp_args.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "mcp/listen_address.h"
#include "mcp/mcp_database.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using Args = std::vector<std::string>;

// The first occurrence wins, and the argument after it is taken as the value even if it looks like
// a switch: "--db --http" gives "--http".
TEST(McpArgsTest, SwitchValues) {
  struct Case {
    Args args;
    const char* expected;  // "(absent)" or the error text after "!"
  } cases[] = {
      {{"brindo", "--mcp"}, "(absent)"},
      {{"brindo", "--mcp", "--db", "a.db"}, "a.db"},
      {{"brindo", "--db", "a.db", "--mcp", "--db", "b.db"}, "a.db"},
      {{"brindo", "--db", "--http", "--mcp"}, "--http"},
      {{"brindo", "--mcp", "--db"}, "!--db needs a value"},
      {{"brindo", "--DB", "a.db"}, "(absent)"},
  };
  for (const Case& c : cases) {
    auto value = switch_value(c.args, "--db");
    // Three outcomes are told apart here: an error, a switch that is absent, and a switch with its
    // value.
    std::string got = !value ? "!" + value.error().full() : value->value_or("(absent)");
    EXPECT_EQ(got, c.expected) << c.args.back();
  }
}

TEST(McpArgsTest, HttpNeedsALongEnoughToken) {
  const std::string token24(24, 't');
  // The minimum counts bytes: these 12 characters take 24 bytes and are accepted.
  const std::string two_byte_token =
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
      "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";  // 12 x U+00E9
  struct Case {
    Args args;
    const char* expected;
  } cases[] = {
      {{"b", "--mcp", "--token", std::string(30, 't')}, "(stdio)"},
      {{"b", "--http", "127.0.0.1:1", "--token", token24}, "ok"},
      {{"b", "--token", two_byte_token, "--http", "127.0.0.1:1"}, "ok"},
      {{"b", "--http", "127.0.0.1:1", "--token", std::string(23, 't')},
       "!the token must be at least 24 characters"},
      {{"b", "--http", "127.0.0.1:1"}, "!--http needs --token"},
      {{"b", "--token", token24, "--http"}, "!--http needs a value"},
      {{"b", "--http", "127.0.0.1:1", "--token"}, "!--token needs a value"},
  };
  for (const Case& c : cases) {
    auto options = http_options(c.args);
    // A successful result may still hold no options, which means that --http was not given and no
    // token is needed.
    std::string got = !options ? "!" + options.error().full() : *options ? "ok" : "(stdio)";
    EXPECT_EQ(got, c.expected) << c.args[1];
  }
}

// The token can stay off the command line: an owner-only file, or the environment.
TEST(McpArgsTest, TokenFromAnOwnerOnlyFileOrTheEnvironment) {
  testing::TempDir dir;
  // The variable must start unset, or run({}) below could pick up a token from the environment the
  // tests were started in.
  testing::ScopedEnv env(std::string(kTokenEnvVar), std::nullopt);
  const std::string token(30, 'k');
  auto write = [&](const std::string& name, const std::string& text, int mode) {
    const std::string path = (dir / name).string();
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before its mode changes.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), static_cast<mode_t>(mode));
    return path;
  };
  // The line ending is not part of the token: the file holds 32 bytes and gives 30.
  const std::string good = write("good", token + "\r\n", 0600);
  const std::string shared = write("shared", token, 0640);
  // Mode 0400 passes the permission check, so this file fails on its length alone.
  const std::string short_one = write("short", "abc\n", 0400);
  // The target is an acceptable token file, so a refusal can only come from the link itself.
  std::filesystem::create_symlink(good, dir / "link");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);  // never waited on

  auto run = [](Args args) {
    args.insert(args.begin(), {"b", "--http", "127.0.0.1:1"});
    auto options = http_options(args);
    return !options ? "!" + options.error().full() : *options ? (*options)->token : "(stdio)";
  };
  EXPECT_EQ(run({"--token-file", good}), token);
  // --token comes before --token-file, and the shared file is not even complained about.
  EXPECT_EQ(run({"--token", std::string(24, 'a'), "--token-file", shared}), std::string(24, 'a'));
  EXPECT_EQ(run({"--token-file", shared}),
            "!reading the token file " + shared +
                ": the file must be readable by its owner only (chmod 600)");
  EXPECT_EQ(run({"--token-file", short_one}), "!the token must be at least 24 characters");
  const std::string link = (dir / "link").string(), fifo = (dir / "fifo").string();
  EXPECT_EQ(run({"--token-file", link}),
            "!reading the token file " + link + ": Too many levels of symbolic links");
  EXPECT_EQ(run({"--token-file", fifo}),
            "!reading the token file " + fifo + ": not a regular file");
  EXPECT_EQ(run({"--token-file"}), "!--token-file needs a value");
  EXPECT_EQ(run({}), "!--http needs --token");

  testing::ScopedEnv set(std::string(kTokenEnvVar), std::string(26, 'e'));
  EXPECT_EQ(run({}), std::string(26, 'e'));
  EXPECT_EQ(run({"--token-file", good}), token);  // the file comes before the environment
}

TEST(McpArgsTest, WantsMcpModeOnlyForTheExactSwitch) {
  EXPECT_TRUE(wants_mcp_mode(Args{"b", "--db", "x", "--mcp"}));
  EXPECT_FALSE(wants_mcp_mode(Args{"b", "--MCP", "--mcp=1", " --mcp"}));
}

TEST(ListenAddressTest, ServesOnlyLoopback) {
  struct Case {
    const char* text;
    const char* expected;  // hosts joined by "," then "/" port, or "!"
  } cases[] = {
      {"127.0.0.1:8765", "127.0.0.1/8765"},
      {"127.1.2.3:0", "127.1.2.3/0"},
      {"[::1]:9000", "::1/9000"},
      {"LocalHost:80", "127.0.0.1,::1/80"},
      {"0.0.0.0:8765", "!"},
      {"192.168.1.2:8765", "!"},
      {"[::]:8765", "!"},
      {"example.com:80", "!"},
      {"127.0.0.1", "!"},
      {"127.0.0.1:65536", "!"},
      {"127.0.0.1:-1", "!"},
      {"127.0.0.1:", "!"},
  };
  for (const Case& c : cases) {
    auto address = parse_listen_address(c.text);
    std::string got = "!";
    if (address) {
      got.clear();
      for (const std::string& host : address->hosts) got += (got.empty() ? "" : ",") + host;
      got += "/" + std::to_string(address->port);
    }
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(McpDatabaseTest, FilesFolderSitsBesideTheDatabase) {
  EXPECT_EQ(files_dir_of("/data/brindo.db"), "/data/files");
  // A bare file name has no folder part, so the current folder is used.
  EXPECT_EQ(files_dir_of("brindo.db"), "./files");
}

}  // namespace
}  // namespace brindo
