/*
 * Checks how settings.json is read, in two layers. parse_settings() turns text into Settings or
 * refuses the file as a whole, and its cases run as rows of one parameterised test.
 * read_settings() takes the data folder and has no error to report: whatever keeps the file from
 * being read or parsed gives the defaults. Its tests work in a temporary folder and swap what
 * stands under the name settings.json from step to step.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <limits>

#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using testing::TempDir;

// What an empty object parses to and what read_settings() falls back on: no db, no backup folders,
// no count.
const Settings kDefaults{};

struct ParseCase {
  const char* name;
  std::string text;
  std::optional<Settings> want;  // nullopt: the file is faulty as a whole
  // gtest prints the parameter of a failed case with this; the name stands in for the raw text,
  // which may hold invalid UTF-8.
  friend std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.name; }
};

// An empty db stays an empty path here and does not become nullopt; it is database_path() that
// treats it as unset.
Settings with_db(std::string db) { return Settings{db, {}, std::nullopt}; }
Settings with_keep(std::uint64_t keep) { return Settings{std::nullopt, {}, keep}; }

class SettingsParseTest : public ::testing::TestWithParam<ParseCase> {};

// A refusal gives no partial settings: DbNumber has a valid keep_backups of 3, which is lost along
// with the bad db.
TEST_P(SettingsParseTest, ReadsOrRefusesWholeFile) {
  const ParseCase& c = GetParam();
  const auto got = parse_settings(c.text);
  if (c.want) {
    ASSERT_OK(got);
    EXPECT_EQ(*got, *c.want);
  } else {
    EXPECT_FALSE(got) << "read a faulty file";
  }
}

const std::string kBom = "\xEF\xBB\xBF";

// Null is allowed for db and keep_backups, but not for backup_dirs or a folder's keep, and a
// folder object needs both path and keep. Counts are unsigned 64-bit integers:
// 18446744073709551615 passes, one more fails, and so do -0, 2.0 and 1e1. Giving db or a count
// twice is refused even with equal values, while an unknown key such as theme may repeat. Byte
// order marks are accepted at the very start, even two of them, but not after a space or the
// value. Invalid UTF-8 is refused even inside an ignored key.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsParseTest,
    ::testing::Values(
        // Accepted shapes.
        ParseCase{"EmptyObject", "{}", kDefaults},
        ParseCase{"NullDb", R"({"db": null})", kDefaults},
        ParseCase{"WhiteSpaceAround", " \r\n\t{\"db\": \"/d/a.db\"}\n  ", with_db("/d/a.db")},
        ParseCase{"TwoByteOrderMarks", kBom + kBom + R"({"db": "/d/a.db"})", with_db("/d/a.db")},
        ParseCase{"PathKeptAsWritten", R"({"db": "C:\\Users\\me\\..\\t.db"})",
                  with_db("C:\\Users\\me\\..\\t.db")},
        ParseCase{"TildeNotExpanded", R"({"db": "~/t.db"})", with_db("~/t.db")},
        ParseCase{"NonAsciiPath", "{\"db\": \"/d/caf\xC3\xA9.db\"}", with_db("/d/caf\xC3\xA9.db")},
        ParseCase{"EmptyDbText", R"({"db": ""})", with_db("")},
        ParseCase{"UnknownKeyIgnored",
                  R"({"theme": [1, {"x": null}], "db": "/d/a.db", "theme": 2})",
                  with_db("/d/a.db")},
        ParseCase{"PlainAndKeepDirs",
                  R"({"keep_backups": 7, "backup_dirs": ["/b1", {"keep": 3, "path": "/b2"}]})",
                  Settings{std::nullopt, {{"/b1", std::nullopt}, {"/b2", 3}}, 7}},
        ParseCase{"KeepObjectExtraKeyIgnored",
                  R"({"backup_dirs": [{"path": "/b", "keep": 0, "note": "usb"}]})",
                  Settings{std::nullopt, {{"/b", 0}}, std::nullopt}},
        ParseCase{"EmptyBackupDirs", R"({"backup_dirs": []})", kDefaults},
        ParseCase{"KeepZero", R"({"keep_backups": 0})", with_keep(0)},
        ParseCase{"KeepMax", R"({"keep_backups": 18446744073709551615})",
                  with_keep(std::numeric_limits<std::uint64_t>::max())},
        ParseCase{"NullKeep", R"({"keep_backups": null})", kDefaults},
        ParseCase{"ArrayForm", R"(["/d/a.db", ["/b"], 4])",
                  Settings{"/d/a.db", {{"/b", std::nullopt}}, 4}},
        ParseCase{"ArrayFormNulls", R"([null, [], null])", kDefaults},
        // Faulty: wrong types and values.
        ParseCase{"DbNumber", R"({"db": 5, "keep_backups": 3})", std::nullopt},
        ParseCase{"DbArray", R"({"db": ["/d/a.db"]})", std::nullopt},
        ParseCase{"BackupDirsNull", R"({"db": "/d/a.db", "backup_dirs": null})", std::nullopt},
        ParseCase{"BackupDirsText", R"({"backup_dirs": "/b"})", std::nullopt},
        ParseCase{"NegativeKeep", R"({"db": "/d/a.db", "keep_backups": -1})", std::nullopt},
        ParseCase{"MinusZeroKeep", R"({"keep_backups": -0})", std::nullopt},
        ParseCase{"FractionalKeep", R"({"keep_backups": 2.5})", std::nullopt},
        ParseCase{"RealKeep", R"({"keep_backups": 2.0})", std::nullopt},
        ParseCase{"ExponentKeep", R"({"keep_backups": 1e1})", std::nullopt},
        ParseCase{"KeepTooLarge", R"({"keep_backups": 18446744073709551616})", std::nullopt},
        ParseCase{"KeepText", R"({"keep_backups": "5"})", std::nullopt},
        ParseCase{"DirWithoutKeep", R"({"db": "/d/a.db", "backup_dirs": [{"path": "/b"}]})",
                  std::nullopt},
        ParseCase{"DirWithoutPath", R"({"backup_dirs": [{"keep": 3}]})", std::nullopt},
        ParseCase{"DirKeepNull", R"({"backup_dirs": [{"path": "/b", "keep": null}]})",
                  std::nullopt},
        ParseCase{"DirNegativeKeep", R"({"backup_dirs": [{"path": "/b", "keep": -3}]})",
                  std::nullopt},
        ParseCase{"DirFractionalKeep", R"({"backup_dirs": [{"path": "/b", "keep": 1.5}]})",
                  std::nullopt},
        ParseCase{"DirKeepTwice", R"({"backup_dirs": [{"path": "/b", "keep": 3, "keep": 4}]})",
                  std::nullopt},
        ParseCase{"DirAsArray", R"({"backup_dirs": [["/b", 3]]})", std::nullopt},
        ParseCase{"DirNull", R"({"backup_dirs": ["/a", null]})", std::nullopt},
        ParseCase{"DirNumber", R"({"backup_dirs": [5]})", std::nullopt},
        // Faulty: keys given twice, wrong top-level shapes.
        ParseCase{"DbTwice", R"({"db": "/d/a.db", "db": "/d/b.db"})", std::nullopt},
        ParseCase{"KeepBackupsTwice", R"({"keep_backups": 1, "keep_backups": 1})", std::nullopt},
        ParseCase{"ArrayTooShort", R"(["/d/a.db", []])", std::nullopt},
        ParseCase{"ArrayTooLong", R"(["/d/a.db", [], 4, 5])", std::nullopt},
        ParseCase{"ArrayBadElement", R"(["/d/a.db", null, 4])", std::nullopt},
        ParseCase{"TopLevelNull", "null", std::nullopt},
        ParseCase{"TopLevelText", R"("/d/a.db")", std::nullopt},
        // Faulty: not strict JSON.
        ParseCase{"Empty", "", std::nullopt}, ParseCase{"OnlyByteOrderMark", kBom, std::nullopt},
        ParseCase{"TrailingComma", R"({"db": "/d/a.db",})", std::nullopt},
        ParseCase{"TrailingCommaInDirs", R"({"backup_dirs": ["/b",]})", std::nullopt},
        ParseCase{"Comment", "{\"db\": \"/d/a.db\" /* moved */}", std::nullopt},
        ParseCase{"LineComment", "// mine\n{}", std::nullopt},
        ParseCase{"SecondValue", R"({"db": "/d/a.db"} {})", std::nullopt},
        ParseCase{"ByteOrderMarkAfterValue", "{}" + kBom, std::nullopt},
        ParseCase{"ByteOrderMarkAfterSpace", " " + kBom + "{}", std::nullopt},
        ParseCase{"InvalidUtf8InPath", "{\"db\": \"/d/caf\xE9.db\"}", std::nullopt},
        ParseCase{"InvalidUtf8InIgnoredKey", "{\"x\": \"\xFF\", \"db\": \"/d/a.db\"}",
                  std::nullopt},
        ParseCase{"Utf16ByteOrderMark", "\xFF\xFE{}", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

class ReadSettingsTest : public ::testing::Test {
 protected:
  // Binary mode writes the bytes unchanged, and opening truncates, so each call replaces the
  // earlier file.
  void write(const std::string& bytes) {
    std::ofstream(dir_ / "settings.json", std::ios::binary) << bytes;
  }
  TempDir dir_;
};

TEST_F(ReadSettingsTest, ReadsTheFileInTheDataFolder) {
  write(kBom +
        R"({"db": "/d/a.db", "backup_dirs": [{"path": "/b", "keep": 3}], "keep_backups": 9})");
  // The parentheses around the expected value keep the commas inside its braces from splitting the
  // macro's arguments.
  EXPECT_EQ(read_settings(dir_.path()), (Settings{"/d/a.db", {{"/b", 3}}, 9}));
}

TEST_F(ReadSettingsTest, AnythingUnreadableGivesDefaults) {
  EXPECT_EQ(read_settings(dir_ / "missing"), kDefaults);  // no folder, no file
  EXPECT_EQ(read_settings(dir_.path()), kDefaults);       // folder without a file

  // The folder entry lacks keep, so the good db is dropped with it.
  write(R"({"db": "/d/a.db", "backup_dirs": [{"path": "/b"}]})");
  EXPECT_EQ(read_settings(dir_.path()), kDefaults);

  std::filesystem::remove(dir_ / "settings.json");
  // A folder under the file's name exists but cannot be read as text.
  std::filesystem::create_directory(dir_ / "settings.json");
  EXPECT_EQ(read_settings(dir_.path()), kDefaults);

  // A FIFO is never waited on (nobody writes to this one), and an endless device never read.
  std::filesystem::remove(dir_ / "settings.json");
  // A plain blocking open for reading would wait until some process opened the other end, so a
  // wait here would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "settings.json").c_str(), 0600), 0);
  EXPECT_EQ(read_settings(dir_.path()), kDefaults);
  std::filesystem::remove(dir_ / "settings.json");
  // Reading through this link would not come to an end of file, so a read without a limit would
  // not return. The remove before the next step deletes the link, not the device.
  std::filesystem::create_symlink("/dev/zero", dir_ / "settings.json");
  EXPECT_EQ(read_settings(dir_.path()), kDefaults);

  // A file past the cap is not read, even when what it holds would parse.
  std::filesystem::remove(dir_ / "settings.json");
  // Trailing spaces are valid JSON, so size alone decides: the 17 bytes of text put the file 17
  // past the cap.
  write(R"({"db": "/d/a.db"})" + std::string(kMaxSettingsBytes, ' '));
  EXPECT_EQ(read_settings(dir_.path()), kDefaults);
  // The same text without the padding is read, which shows that nothing but the size was refused
  // before.
  write(R"({"db": "/d/a.db"})");
  EXPECT_EQ(read_settings(dir_.path()).db, std::filesystem::path("/d/a.db"));
}

}  // namespace
}  // namespace brindo
