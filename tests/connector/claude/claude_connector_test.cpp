/*
 * Runs connect_claude against a settings file in a temporary folder and compares the written JSON,
 * the backup and the error text with exact expectations. The fixture points XDG_CONFIG_HOME at
 * that folder and clears APPIMAGE, so the path lookup and the stored command depend on the test
 * alone. A test puts something at file(), connects, and then asks claude_config_has_server whether
 * the entry counts as present. Where a connect is refused, the tests also check that what stood at
 * file() is still there.
 */
#include "connector/claude_connector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;

// Creates the folders on the way.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the code under test opens it.
  std::ofstream(path, std::ios::binary) << text;
}

// Claude's configuration under a temporary XDG_CONFIG_HOME; the program outside an AppImage.
class ClaudeConnector : public ::testing::Test {
 protected:
  ClaudeConnector()
      : config_home_("XDG_CONFIG_HOME", dir_.path().string()),
        appimage_("APPIMAGE", std::nullopt) {}

  fs::path file() const { return dir_ / "Claude" / "claude_desktop_config.json"; }
  fs::path backup() const { return dir_ / "Claude" / "claude_desktop_config.json.before-brindo"; }
  // The entry as it is printed two levels deep: two blanks per level, "args" before "command" by
  // byte order, and no indent on the first line because the expected texts already hold it. With
  // APPIMAGE cleared, the command is the running test binary, which /proc/self/exe links to.
  std::string entry() const {
    return "\"brindo\": {\n      \"args\": [\n        \"--mcp\"\n      ],\n      \"command\": \"" +
           fs::read_symlink("/proc/self/exe").string() + "\"\n    }";
  }

  // Must stay the first member: members are built in declaration order and config_home_ takes its
  // path from here. Destruction runs backwards, so the folder also outlives both variables'
  // guards.
  TempDir dir_;
  ScopedEnv config_home_;
  ScopedEnv appimage_;
};

// What connecting makes of each starting file: the written text (empty: the connect fails with
// `message` and the file stays as it was, without a backup).
TEST_F(ClaudeConnector, ConnectCases) {
  struct Case {
    std::string name;
    std::optional<std::string> before;  // nullopt: no file
    std::string after;                  // %ENTRY% stands for the entry
    // Empty when the connect should succeed; this field, not `after`, picks the branch in the
    // loop.
    std::string message;
  };
  // In the second case "zeta", "mcpServers", "Alpha" come out as Alpha, mcpServers, zeta, since
  // capitals sort before small letters in byte order; the nested "env" is sorted the same way. In
  // the "not JSON" case column 17 is the comma: the brace, the quoted key, the colon, a blank and
  // the second brace fill columns 1 to 16.
  const std::vector<Case> cases = {
      {"no file", std::nullopt, "{\n  \"mcpServers\": {\n    %ENTRY%\n  }\n}", ""},
      {"other servers and keys kept, keys in byte order, byte-order marks dropped",
       "\xEF\xBB\xBF\xEF\xBB\xBF{\"zeta\": 1, \"mcpServers\": {\"other\": {\"command\": \"x\", "
       "\"env\": {\"B\": \"2\", \"A\": \"1\"}}}, \"Alpha\": [true, null, 2.5]}",
       "{\n  \"Alpha\": [\n    true,\n    null,\n    2.5\n  ],\n  \"mcpServers\": {\n    %ENTRY%,\n"
       "    \"other\": {\n      \"command\": \"x\",\n      \"env\": {\n        \"A\": \"1\",\n"
       "        \"B\": \"2\"\n      }\n    }\n  },\n  \"zeta\": 1\n}",
       ""},
      {"earlier entry replaced",
       R"({"mcpServers": {"brindo": {"command": "/old/brindo", "args": [], "env": {}}}})",
       "{\n  \"mcpServers\": {\n    %ENTRY%\n  }\n}", ""},
      {"servers of another kind replaced", R"({"mcpServers": "none", "ü": "ö"})",
       "{\n  \"mcpServers\": {\n    %ENTRY%\n  },\n  \"ü\": \"ö\"\n}", ""},
      {"not an object", "[1, 2]", "",
       "Claude's settings file is not what Brindo expects; nothing changed"},
      {"null document", "null", "",
       "Claude's settings file is not what Brindo expects; nothing changed"},
      {"not JSON", "{\"mcpServers\": {,}}", "",
       "Claude's settings file can't be read (key must be a string at line 1 column 17); nothing "
       "changed"},
      {"not UTF-8", "{\"name\": \"\xFF\"}", "",
       "Claude's settings file can't be read (it is not UTF-8 text); nothing changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this, a backup left by one case would spoil the next one's check. It also means that
    // in the "no file" case the connect has to create the folder itself.
    fs::remove_all(dir_ / "Claude");
    if (c.before) write_text(file(), *c.before);

    auto connected = connect_claude();
    if (c.message.empty()) {
      ASSERT_OK(connected);
      std::string expected = c.after;
      // 7 is the length of "%ENTRY%". Every successful case needs the marker: without it find
      // gives npos and replace throws.
      expected.replace(expected.find("%ENTRY%"), 7, entry());
      EXPECT_EQ(read_file(file()), expected);
      EXPECT_TRUE(claude_config_has_server());
      // The backup holds the bytes as they were, byte-order marks included; with no earlier file
      // there is nothing to back up.
      if (c.before)
        EXPECT_EQ(read_file(backup()), *c.before);
      else
        EXPECT_FALSE(fs::exists(backup()));
    } else {
      ASSERT_FALSE(connected);
      EXPECT_EQ(connected.error().message(), c.message);
      // A failing case must have a `before` text, because it is dereferenced here unchecked.
      EXPECT_EQ(read_file(file()), *c.before);
      EXPECT_FALSE(fs::exists(backup()));
      EXPECT_FALSE(claude_config_has_server());
    }
    // Only the file and its backup are left in the folder: no temporary file stays behind.
    EXPECT_LE(std::distance(fs::directory_iterator(dir_ / "Claude"), fs::directory_iterator()), 2);
  }
}

// The first connect finds no file and so makes no backup. The second backs up what the first wrote
// and replaces the entry with an equal one, so file and backup both equal `first`.
TEST_F(ClaudeConnector, ConnectingTwiceKeepsOneEntryAndBacksUpTheFirstWrite) {
  ASSERT_OK(connect_claude());
  const std::string first = read_file(file());
  ASSERT_OK(connect_claude());
  EXPECT_EQ(read_file(file()), first);
  EXPECT_EQ(read_file(backup()), first);
}

TEST_F(ClaudeConnector, FailedBackupWritesNothing) {
  const std::string before = R"({"mcpServers": {"other": {"command": "x"}}})";
  write_text(file(), before);
  fs::create_directories(backup() / "in-the-way");  // a folder cannot be overwritten by a copy
  auto connected = connect_claude();
  ASSERT_FALSE(connected);
  // Only the start and the end are compared; the cause between the brackets is left open.
  EXPECT_TRUE(
      connected.error().message().starts_with("Claude's settings file could not be backed up ("))
      << connected.error().message();
  EXPECT_TRUE(connected.error().message().ends_with("); nothing changed"));
  EXPECT_EQ(read_file(file()), before);
}

// A folder, a FIFO (never waited on: the connected check runs on the window's thread) or a link
// to an endless device where the file should be is left alone.
TEST_F(ClaudeConnector, UnreadableFileIsLeftAlone) {
  fs::create_directories(file());
  auto connected = connect_claude();
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().message(),
            "Claude's settings file can't be read (not a regular file); nothing changed");
  EXPECT_TRUE(fs::is_directory(file()));
  EXPECT_FALSE(claude_config_has_server());

  fs::remove(file());
  // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
  // missing type check would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
  EXPECT_FALSE(claude_config_has_server());
  EXPECT_FALSE(connect_claude());
  EXPECT_EQ(fs::status(file()).type(), fs::file_type::fifo);

  fs::remove(file());
  // The type has to be judged behind the link, since reading /dev/zero to its end would never
  // finish.
  fs::create_symlink("/dev/zero", file());
  EXPECT_FALSE(claude_config_has_server());
  EXPECT_FALSE(connect_claude());
  EXPECT_TRUE(fs::is_symlink(file()));
}

TEST_F(ClaudeConnector, ConnectedNeedsAnObjectEntry) {
  // Only the shape counts: "mcpServers" must be an object whose "brindo" is an object too. What
  // the entry holds is not looked at, so {} and a numeric command both pass, and text that does
  // not parse gives false.
  const std::pair<std::string, bool> cases[] = {
      {R"({"mcpServers": {"brindo": {}}})", true},
      {R"({"mcpServers": {"brindo": "x"}})", false},
      {R"({"mcpServers": {"other": {}}})", false},
      {R"({"mcpServers": []})", false},
      {R"([{"mcpServers": {"brindo": {}}}])", false},
      {"\xEF\xBB\xBF{\"mcpServers\": {\"brindo\": {\"command\": 1}}}", true},
      {"{", false},
  };
  EXPECT_FALSE(claude_config_has_server()) << "no file";
  for (const auto& [text, expected] : cases) {
    write_text(file(), text);
    EXPECT_EQ(claude_config_has_server(), expected) << text;
  }
}

TEST_F(ClaudeConnector, WhereTheFileLies) {
  {
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and the lookup falls back to
    // .config under HOME. Only the path is computed here; nothing is written under /home/someone.
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/dir");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(find_claude_config(),
              fs::path("/home/someone/.config/Claude/claude_desktop_config.json"));
  }
  {
    // With neither variable there is no path at all, so the connect fails before it has a file to
    // read.
    ScopedEnv unset("XDG_CONFIG_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_FALSE(find_claude_config());
    auto connected = connect_claude();
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().message(), "Can't find where Claude keeps its settings");
    EXPECT_FALSE(claude_config_has_server());
  }
}

TEST_F(ClaudeConnector, AnAppImageIsStartedByItsOwnPath) {
  // Inside an AppImage /proc/self/exe points into a mount that is gone once the program ends, so
  // the entry must name the AppImage file instead.
  ScopedEnv appimage("APPIMAGE", "/home/someone/Apps/Brindo.AppImage");
  ASSERT_OK(connect_claude());
  EXPECT_NE(read_file(file()).find(R"("command": "/home/someone/Apps/Brindo.AppImage")"),
            std::string::npos);
}

TEST_F(ClaudeConnector, ALinkedFileStaysALink) {
  const fs::path real = dir_ / "dotfiles" / "claude.json";
  write_text(real, "{}");
  fs::create_directories(file().parent_path());
  fs::create_symlink(real, file());
  ASSERT_OK(connect_claude());
  // Renaming a new file over the link would have replaced it with a plain file. The write has to
  // reach the link's target, and the backup lies beside that target under its name.
  EXPECT_TRUE(fs::is_symlink(file()));
  EXPECT_TRUE(claude_config_has_server());
  EXPECT_EQ(read_file(dir_ / "dotfiles" / "claude.json.before-brindo"), "{}");
}

}  // namespace
}  // namespace brindo
