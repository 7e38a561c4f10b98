/*
 * Checks which database file and backup folders are used, first as plain rules over given
 * settings, then end to end with a real settings file and environment. For the desktop, BRINDO_DB
 * comes first, then the file's db entry, then brindo.db in the data folder, and the backup folders
 * follow from that choice. resolve_data_paths() and settings_database_path() are run on the same
 * files, as both must reach the same database or the same error.
 */
#include "core/settings/data_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnv;
using testing::TempDir;

const fs::path kData = "/home/u/.local/share/com.mirel.brindo";

struct PathsCase {
  // Becomes the test's name through the lambda at the end of the case list, so it must be unique
  // and hold only letters, digits and underscores.
  const char* name;
  Settings settings;
  std::optional<fs::path> brindo_db;
  fs::path want_db;
  std::vector<BackupFolder> want_backups;
  friend std::ostream& operator<<(std::ostream& os, const PathsCase& c) { return os << c.name; }
};

class PathRulesTest : public ::testing::TestWithParam<PathsCase> {};

TEST_P(PathRulesTest, DatabaseAndBackupFolders) {
  const PathsCase& c = GetParam();
  const fs::path db = database_path(c.settings, kData, c.brindo_db);
  EXPECT_EQ(db, c.want_db);
  EXPECT_EQ(backup_folders(c.settings, kData, db, c.brindo_db.has_value()), c.want_backups);
}

// The /usb entry has no count of its own and falls back to keep_backups, 7, while /nas keeps its
// 3.
const Settings kMoved{"/sync/tasks.db", {{"/usb", std::nullopt}, {"/nas", 3}}, 7};

// Without BRINDO_DB, an empty folder list gives one folder, backups in the data folder, and a
// missing count becomes 30; a count of 0 is passed on as 0, not taken for missing. A folder listed
// twice stays listed twice. With BRINDO_DB, the folders and counts in the settings are ignored:
// /tmp/dev/t.db gives /tmp/dev/backups-dev with 5. A bare t.db has an empty folder part, so its
// backups-dev is relative, and / has no folder part at all, so the data folder steps in.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathRulesTest,
    ::testing::Values(
        PathsCase{"Defaults", {}, {}, kData / "brindo.db", {{kData / "backups", 30}}},
        PathsCase{"OnlyKeepBackups",
                  {std::nullopt, {}, 10},
                  {},
                  kData / "brindo.db",
                  {{kData / "backups", 10}}},
        PathsCase{"KeepZeroPassesOn",
                  {std::nullopt, {}, 0},
                  {},
                  kData / "brindo.db",
                  {{kData / "backups", 0}}},
        PathsCase{"MovedDbAndOwnDirs", kMoved, {}, "/sync/tasks.db", {{"/usb", 7}, {"/nas", 3}}},
        PathsCase{"DirsWithoutKeepBackups",
                  {std::nullopt, {{"rel/b", std::nullopt}, {"rel/b", std::nullopt}}, std::nullopt},
                  {},
                  kData / "brindo.db",
                  {{"rel/b", 30}, {"rel/b", 30}}},
        PathsCase{"EmptyDbTextMeansUnset",
                  {"", {}, std::nullopt},
                  {},
                  kData / "brindo.db",
                  {{kData / "backups", 30}}},
        PathsCase{"BrindoDbOverridesFile",
                  kMoved,
                  "/tmp/dev/t.db",
                  "/tmp/dev/t.db",
                  {{"/tmp/dev/backups-dev", 5}}},
        PathsCase{"BrindoDbBareName", {}, "t.db", "t.db", {{"backups-dev", 5}}},
        PathsCase{"BrindoDbRelative", {}, "dev/t.db", "dev/t.db", {{"dev/backups-dev", 5}}},
        PathsCase{"BrindoDbRoot", {}, "/", "/", {{kData / "backups-dev", 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FolderPartTest, PathWithoutItsLastComponent) {
  EXPECT_EQ(folder_part("/a/b/t.db"), fs::path("/a/b"));
  EXPECT_EQ(folder_part("/t.db"), fs::path("/"));
  EXPECT_EQ(folder_part("t.db"), fs::path(""));
  // A trailing slash is not an empty last component: b goes with it.
  EXPECT_EQ(folder_part("/a/b/"), fs::path("/a"));
  EXPECT_EQ(folder_part("/"), std::nullopt);
  EXPECT_EQ(folder_part(""), std::nullopt);
}

// Every test here owns HOME, XDG_DATA_HOME and BRINDO_DB and gives them back afterwards.
class DataPathsEnvTest : public ::testing::Test {
 protected:
  fs::path folder() const { return tmp_ / "home" / ".local" / "share" / "com.mirel.brindo"; }
  void write_settings(const std::string& text) {
    fs::create_directories(folder());
    // Opening truncates, so a later call in the same test replaces the file.
    std::ofstream(folder() / "settings.json", std::ios::binary) << text;
  }

  // Must be declared before home_, whose value is built from it. Members are destroyed in reverse
  // order, so the environment is put back before this folder object goes.
  TempDir tmp_;
  ScopedEnv home_{"HOME", (tmp_ / "home").string()};
  ScopedEnv xdg_{"XDG_DATA_HOME", std::nullopt};
  ScopedEnv brindo_db_{"BRINDO_DB", std::nullopt};
};

TEST_F(DataPathsEnvTest, FirstStartGivesDefaultsAndCreatesNothing) {
  const auto paths = ASSERT_VALUE(resolve_data_paths());
  EXPECT_EQ(paths.data_folder, folder());
  EXPECT_EQ(paths.settings, Settings{});
  EXPECT_EQ(paths.db, folder() / "brindo.db");
  EXPECT_FALSE(paths.db_from_env);
  EXPECT_EQ(paths.backups, (std::vector<BackupFolder>{{folder() / "backups", 30}}));
  EXPECT_FALSE(fs::exists(tmp_ / "home"));
}

TEST_F(DataPathsEnvTest, BrindoDbCountsOnlyWhenNotEmptyAndValidUtf8) {
  write_settings(R"({"db": "/sync/tasks.db", "keep_backups": 2})");
  for (const char* ignored : {"", "/tmp/\xFF.db"}) {
    ScopedEnv db("BRINDO_DB", ignored);
    const auto paths = resolve_data_paths();
    ASSERT_TRUE(paths);
    EXPECT_FALSE(paths->db_from_env);
    EXPECT_EQ(paths->db, "/sync/tasks.db");
    EXPECT_EQ(paths->backups, (std::vector<BackupFolder>{{folder() / "backups", 2}}));
  }
  // A valid value overrides both the file's database and its keep_backups of 2: the count is 5 and
  // the folder lies beside t.db.
  ScopedEnv db("BRINDO_DB", (tmp_ / "dev" / "t.db").string());
  const auto paths = resolve_data_paths();
  ASSERT_TRUE(paths);
  EXPECT_TRUE(paths->db_from_env);
  EXPECT_EQ(paths->db, tmp_ / "dev" / "t.db");
  EXPECT_EQ(paths->backups, (std::vector<BackupFolder>{{tmp_ / "dev" / "backups-dev", 5}}));
}

// The MCP mode and the desktop must open the same database for every settings file, even one
// whose only fault is a backup entry.
TEST_F(DataPathsEnvTest, BothModesAgreeOnTheDatabase) {
  struct Case {
    std::string text;
    fs::path want;
  };
  // A faulty entry spoils the whole file, so a good db beside it is lost too and both modes fall
  // back to brindo.db in the data folder. An empty db is no fault but counts as unset, with the
  // same result.
  const std::vector<Case> cases = {
      {R"({"db": "/sync/tasks.db"})", "/sync/tasks.db"},
      {"\xEF\xBB\xBF"
       R"(["/sync/tasks.db", [], null])",
       "/sync/tasks.db"},
      {R"({"db": "/sync/tasks.db", "backup_dirs": [{"path": "/usb"}]})", folder() / "brindo.db"},
      {R"({"db": "/sync/tasks.db", "keep_backups": -1})", folder() / "brindo.db"},
      {R"({"db": "/sync/tasks.db", "db": "/other.db"})", folder() / "brindo.db"},
      {R"({"db": ""})", folder() / "brindo.db"},
      {R"({"db": 5})", folder() / "brindo.db"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write_settings(c.text);
    const auto desktop = resolve_data_paths();
    const auto mcp = settings_database_path();
    ASSERT_TRUE(desktop && mcp);
    EXPECT_EQ(desktop->db, c.want);
    EXPECT_EQ(*mcp, c.want);
  }
}

// Paths SQLite would not open as a file on disk: refused by both modes, wherever they come from.
TEST_F(DataPathsEnvTest, DatabasesThatAreNotFilesAreRefused) {
  const std::string memory =
      "the database path \":memory:\" names no file: every change would be lost";
  struct Case {
    std::string settings;
    std::string want;
  };
  const std::vector<Case> cases = {
      {R"({"db": ":memory:"})", memory},
      {R"({"db": "file:/sync/tasks.db?mode=memory"})",
       "the database path \"file:/sync/tasks.db?mode=memory\" is a URI, not a file path"},
      {R"({"db": "/sync/tasks.db\u0000.txt"})", "the database path holds a NUL character"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    write_settings(c.settings);
    const auto desktop = resolve_data_paths();
    ASSERT_FALSE(desktop);
    EXPECT_EQ(desktop.error().full(), c.want);
    const auto mcp = settings_database_path();
    ASSERT_FALSE(mcp);
    EXPECT_EQ(mcp.error().full(), c.want);
  }
  // An empty settings object names no database, so the refusal below can come from BRINDO_DB
  // alone.
  write_settings("{}");
  ScopedEnv db("BRINDO_DB", ":memory:");
  const auto desktop = resolve_data_paths();
  ASSERT_FALSE(desktop);
  EXPECT_EQ(desktop.error().full(), memory);
  // The prefix file: marks a URI at the start of the path, not further in, and memory without its
  // colons is an ordinary name.
  EXPECT_TRUE(check_database_path("/d/file:a.db"));
  EXPECT_TRUE(check_database_path("memory.db"));
}

TEST_F(DataPathsEnvTest, WithoutHomeTheDataFolderIsAnError) {
  // The fixture has already unset XDG_DATA_HOME, so nothing is left to build the folder from.
  ScopedEnv home("HOME", std::nullopt);
  const auto desktop = resolve_data_paths();
  ASSERT_FALSE(desktop);
  EXPECT_EQ(desktop.error().full(), "environment variable not found");
  const auto mcp = settings_database_path();
  ASSERT_FALSE(mcp);
  EXPECT_EQ(mcp.error().full(), "environment variable not found");
}

}  // namespace
}  // namespace brindo
