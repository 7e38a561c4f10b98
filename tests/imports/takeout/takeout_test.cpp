/*
 * Checks the path from the picked file to source lists: strict Base64 decoding, the choice of a
 * zip entry, its unpacking and the reading of its JSON. Archives are built in memory, and the
 * damaged ones are made by changing single bytes at offsets fixed by the ZIP format. A small
 * helper turns either outcome into one line of text, so good and bad input can share a table of
 * cases.
 */
#include "imports/takeout.h"

#include <gtest/gtest.h>

#include "imports/base64_file.h"
#include "imports/google_tasks.h"
#include "imports/zip_entry.h"
#include "zip_maker.h"

namespace brindo {
namespace {

using testing::base64;
using testing::make_zip;
using testing::ZipFile;

constexpr std::string_view kTasksJson =
    R"({"kind":"tasks#taskLists","items":[{"title":"Chores","items":[{"id":"1","title":"Sweep"}]}]})";

// The names of the lists read, each with its first task's title.
std::string summary(const Result<std::vector<SourceList>>& lists) {
  if (!lists) return "error: " + lists.error().message();
  std::string out;
  for (const auto& l : lists.value()) {
    out += l.name + ":";
    // Each title ends in a comma and each list in a semicolon, so one list Chores with the task
    // Sweep gives "Chores:Sweep,;".
    for (const auto& t : l.tasks) out += t.value("title", "") + ",";
    out += ";";
  }
  return out;
}

// The title is pasted in without escaping, so it must hold no quotes or backslashes.
std::string tasks_json_titled(std::string_view title) {
  return R"({"items":[{"title":"L","items":[{"id":"1","title":")" + std::string(title) +
         R"("}]}]})";
}

// For a wrong length the position is the start of the incomplete group: five characters give 4.
// Padding before the last group is an invalid symbol, so "QQ==QQ==" fails at 2. In "QR==" the R
// carries 010001; its upper two bits complete the letter A, and the lower four, 0001, should be
// zero.
TEST(DecodeBase64Strict, NamesTheFaultAndWhereItLies) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"QUJD", "ABC"},
      {"QUI=", "AB"},
      {"QQ==", "A"},
      {"QUJ", "invalid length at 0"},
      {"QUJDQ", "invalid length at 4"},
      {"QU\nD", "invalid symbol at 2"},
      {"Q=JD", "invalid symbol at 1"},
      {"QQ==QQ==", "invalid symbol at 2"},
      {"Q===", "invalid padding length at 1"},
      {"QR==", "non-zero trailing bits at 1"},
      {"QUJ+/w==", "AB~\xFF"},
  };
  for (const auto& [text, expected] : cases) {
    const auto got = decode_base64_strict(text);
    EXPECT_EQ(got ? *got : got.error().message(), expected) << text;
  }
}

TEST(ReadGoogleTakeout, TrimsTheTextAndReportsDecodingFaults) {
  EXPECT_EQ(summary(read_google_takeout(" \n" + base64(kTasksJson) + "\r\n ")), "Chores:Sweep,;");
  std::string broken = base64(kTasksJson);
  // Replaces a character and so keeps the length a multiple of four; the fault is the symbol
  // alone. Line ends are trimmed around the text but refused inside it.
  broken[8] = '\n';
  EXPECT_EQ(summary(read_google_takeout(broken)),
            "error: could not read the file: invalid symbol at 8");
  EXPECT_EQ(summary(read_google_takeout("QUJDQ")),
            "error: could not read the file: invalid length at 4");
}

TEST(ReadTasksZip, PicksTheBestNamedEntry) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;  // entry i holds a task titled "e<i>"
    const char* expected;
  };
  const Case cases[] = {
      {"exact name beats a json with tasks in it",
       {"Takeout/Tasks/old-tasks.json", "Takeout/Tasks/Tasks.json"},
       "L:e1,;"},
      {"the earlier of two equals", {"a/Tasks.json", "b/Tasks.json"}, "L:e0,;"},
      {"names compare lower-cased", {"README.html", "TASKS.JSON"}, "L:e1,;"},
      {"a json with tasks in its name", {"Takeout/mytasks.json"}, "L:e0,;"},
      {"no wanted name",
       {"Takeout/Tasks/", "tasks.json.bak"},
       "error: There is no Tasks.json in this zip. Make a new export at takeout.google.com and "
       "pick Tasks."},
      {"an empty directory",
       {},
       "error: There is no Tasks.json in this zip. Make a new export at takeout.google.com and "
       "pick Tasks."},
  };
  for (const auto& c : cases) {
    std::vector<ZipFile> files;
    // Even entries are deflated (method 8) and odd ones stored (method 0), so the table covers
    // both. The title e0 or e1 tells which entry was read.
    for (std::size_t i = 0; i < c.entries.size(); ++i)
      files.push_back({c.entries[i], tasks_json_titled("e" + std::to_string(i)),
                       static_cast<std::uint16_t>(i % 2 ? 0 : 8)});
    EXPECT_EQ(summary(read_tasks_zip(make_zip(files))), c.expected) << c.name;
  }
}

// Input that is no zip is read as JSON, with a byte order mark allowed. Empty input and JSON of
// another shape get the "not an export" message, while malformed JSON also keeps its parse error
// as the cause.
TEST(ReadTasksZip, APlainTasksJsonIsReadDirectly) {
  EXPECT_EQ(summary(read_tasks_zip(kTasksJson)), "Chores:Sweep,;");
  EXPECT_EQ(summary(read_tasks_zip("\xEF\xBB\xBF" + std::string(kTasksJson))), "Chores:Sweep,;");
  const std::string not_export = "error: " + std::string(kNotGoogleTasksExport);
  EXPECT_EQ(summary(read_tasks_zip("")), not_export);
  EXPECT_EQ(summary(read_tasks_zip("[1,2]")), not_export);
  EXPECT_EQ(summary(read_tasks_zip(R"({"kind":"x"})")), not_export);
  const auto bad = read_tasks_zip("{\"items\": [} ");
  ASSERT_FALSE(bad);
  ASSERT_NE(bad.error().cause(), nullptr);  // the JSON reader's error rides beneath
}

TEST(ReadTasksZip, BrokenArchivesGiveTheirSentences) {
  const std::string good = make_zip({{"Takeout/Tasks/Tasks.json", std::string(kTasksJson)}});
  const std::string damaged = "error: " + std::string(kZipDamaged);
  const std::string cut_short = "error: " + std::string(kZipCutShort);
  const std::string not_zip = "error: " + std::string(kNotAZip);

  std::string past_end = good;  // central directory offset beyond the file
  // An archive without a comment ends in the four-byte directory offset and a two-byte comment
  // length, so the third byte from the end is the offset's highest. 7F there points beyond 2
  // billion.
  past_end[past_end.size() - 3] = '\x7F';
  std::string data_past_end = good;  // compressed size far beyond the file
  // Bytes 20 to 23 of a central header hold the compressed size, low byte first; 10 in the highest
  // adds 268,435,456.
  data_past_end[good.find("PK\x01\x02") + 23] = '\x10';
  std::string bad_local = good;
  // Breaks the signature of the local header while the central directory stays intact, so the
  // fault shows only when the entry itself is opened.
  bad_local[2] = 'X';
  std::string bit_flip = make_zip({{"Tasks.json", std::string(kTasksJson), 0}});
  // Skips the 30 fixed bytes of the local header and the name to reach the sixth data byte. The
  // entry is stored, so "kind" becomes "kine": still valid JSON, which leaves the checksum to
  // notice it.
  bit_flip[30 + std::string_view("Tasks.json").size() + 5] ^= 0x01;  // fails the CRC-32
  // Flagged as encrypted (general purpose bit 0), in both headers or in the central one alone;
  // the bytes themselves are plain, so only the flag can refuse them.
  std::string encrypted = make_zip({{"Tasks.json", std::string(kTasksJson), 0}});
  // The flags are at byte 8 of a central header and at byte 6 of a local one.
  encrypted[encrypted.find("PK\x01\x02") + 8] |= 0x01;
  std::string encrypted_both = encrypted;
  encrypted_both[6] |= 0x01;
  const std::string locked = "error: " + std::string(kZipEntryEncrypted);

  const std::pair<std::string, std::string> cases[] = {
      {"PK" + std::string(30, 'x'), not_zip},
      {"PK\x03\x04", not_zip},
      {good.substr(0, good.size() / 2), not_zip},
      {past_end, damaged},
      {data_past_end, cut_short},
      {bad_local, damaged},
      {bit_flip, damaged},
      {make_zip({{"Tasks.json", std::string(kTasksJson), 0, {}, 12345}}), damaged},
      {make_zip({{"Tasks.json", std::string(kTasksJson), 12}}),
       "error: This zip is packed in a way Brindo cannot read (method 12)."},
      {make_zip({{"Tasks.json", "", 0}}), "error: " + std::string(kNotGoogleTasksExport)},
      {encrypted, locked},
      {encrypted_both, locked},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(summary(read_tasks_zip(cases[i].first)), cases[i].second) << "case " << i;
}

// The false signature is followed by 25 bytes, enough for a whole end record, so lack of room
// cannot rule it out. Its comment length would be read from two dots as 11,822, far more than the
// bytes left.
TEST(ReadTasksZip, ACommentHoldingTheEndSignatureDoesNotHideTheRealEnd) {
  const std::string zip = make_zip({{"Tasks.json", std::string(kTasksJson)}},
                                   std::string("see PK\x05\x06 here") + std::string(20, '.'));
  EXPECT_EQ(summary(read_tasks_zip(zip)), "Chores:Sweep,;");
}

TEST(ReadTasksZip, AZipBombStopsAtTheLimit) {
  // One MiB of zeros beyond the limit, which deflate shrinks about a thousandfold, so the archive
  // itself stays small.
  const std::string packed = testing::deflate_zeros(kZipEntryLimit + (1 << 20));
  const std::string too_large = "error: " + std::string(kZipEntryTooLarge);
  // Claiming its real size, or lying about it: either way nothing past the limit is unpacked.
  EXPECT_EQ(summary(read_tasks_zip(testing::make_zip_of_packed(
                packed, static_cast<std::uint32_t>(kZipEntryLimit + (1 << 20)), 0))),
            too_large);
  // With a claimed size of 100 bytes a check of the header alone would pass; the limit must also
  // hold while unpacking.
  EXPECT_EQ(summary(read_tasks_zip(testing::make_zip_of_packed(packed, 100, 0))), too_large);
}

TEST(ReadTasksZip, ABrokenDeflateStreamGivesTheInflatersMessage) {
  // The low three bits of FF mark a final block of type 3, which deflate reserves, so inflating
  // fails on the first byte.
  const auto result = read_tasks_zip(testing::make_zip_of_packed("\xFF\xFF\xFF\xFF", 10, 0));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message(), "invalid block type");
}

}  // namespace
}  // namespace brindo
