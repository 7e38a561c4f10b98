/*
 * Checks how a folder of Microsoft To Do list files is read and then imported into a temporary
 * store. The reading tests call the reader alone and compare list names, task counts and error
 * texts. The import tests share a fixture whose SetUp writes a sample export; they import it and
 * compare the report and the rows found by SQL. Within a test the steps build on the files and
 * rows that earlier steps left, so their order matters.
 */
#include "imports/mstodo_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "core/base/regular_file.h"
#include "core/store/undo.h"
#include "imports/import_test_store.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

using testing::counts;
using testing::ImportStoreTest;
using testing::ok;
using testing::TempDir;
using testing::Texts;

namespace fs = std::filesystem;

// Replaces a file that exists, which the tests use to swap a list's contents between two reads.
// Binary mode keeps byte order marks and invalid bytes as given.
void write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Joins name and task count, so a list Two without tasks gives "Two/0" and blanks around a name
// stay visible.
std::vector<std::string> names_of(const std::vector<SourceList>& lists) {
  std::vector<std::string> out;
  for (const auto& l : lists) out.push_back(l.name + "/" + std::to_string(l.tasks.size()));
  return out;
}

// Byte order puts 1 before 2, 2 before W and W before a, so list_10.json comes first and
// list_arr.json last. Prefix and extension match by exact case, and the archive folder is not
// entered. Names stay untrimmed, an empty or absent one becomes Untitled, and an array at the top
// still gives a list, without tasks.
TEST(ReadMsTodoFolder, OnlyListFilesInByteOrder) {
  TempDir dir;
  write_file(dir / "list_Work.json", R"({"list":{"displayName":" Work "},"tasks":[{"id":"1"}]})");
  // Two byte order marks in a row: both have to be skipped before the JSON begins.
  write_file(dir / "list_2.json", "\xEF\xBB\xBF\xEF\xBB\xBF{\"list\":{\"displayName\":\"Two\"}}");
  // Here "tasks" is an object, not an array, and the list still counts one task.
  write_file(dir / "list_10.json", R"({"list":{"displayName":""},"tasks":{"id":"x"}})");
  write_file(dir / "list_arr.json", "[1, 2]");
  write_file(dir / "List_Home.json", "{}");
  write_file(dir / "list_home.JSON", "{}");
  write_file(dir / "tasks.json", "{}");
  fs::create_directory(dir / "archive");
  write_file(dir / "archive" / "list_old.json", "{}");
  const auto lists = ok(read_mstodo_folder(dir.path()));
  EXPECT_EQ(names_of(lists),
            (std::vector<std::string>{"Untitled/1", "Two/0", " Work /1", "Untitled/0"}));
}

TEST(ReadMsTodoFolder, FailuresNameThePathAndReadNothing) {
  TempDir dir;
  const auto missing = read_mstodo_folder(dir / "nowhere");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "reading " + (dir / "nowhere").string());

  // This file is sound, so the failures below show that one bad file fails the whole read.
  write_file(dir / "list_a.json", "{}");
  write_file(dir / "list_b.json", "{} x");
  const auto trailing = read_mstodo_folder(dir.path());
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().message(), "parsing " + (dir / "list_b.json").string());

  // The byte FF never occurs in UTF-8, so this fails while the text is read, before any parsing;
  // hence "reading" in the message and not "parsing".
  write_file(dir / "list_b.json", "{\"list\":{\"displayName\":\"\xFF\"}}");
  const auto bad_text = read_mstodo_folder(dir.path());
  ASSERT_FALSE(bad_text);
  EXPECT_EQ(bad_text.error().full(),
            "reading " + (dir / "list_b.json").string() + ": stream did not contain valid UTF-8");

  // The broken file has to go first: list_b.json sorts before list_old.json and its error would be
  // the one returned.
  fs::remove(dir / "list_b.json");
  // A folder whose name fits the pattern is an error, not something to skip.
  fs::create_directory(dir / "list_old.json");
  const auto folder = read_mstodo_folder(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().message(), "reading " + (dir / "list_old.json").string());
}

// A list file that is a FIFO, a link to an endless device or larger than the cap ends the
// reading at once: nothing is waited on and no more than the cap is read.
TEST(ReadMsTodoFolder, OnlyRegularFilesUnderTheCapAreRead) {
  TempDir dir;
  write_file(dir / "list_a.json", "{}");
  // Opening a FIFO for reading normally blocks until a writer comes, so a reader that opened it
  // plainly would hang this test.
  ASSERT_EQ(::mkfifo((dir / "list_b.json").c_str(), 0600), 0);
  const auto fifo = read_mstodo_folder(dir.path());
  ASSERT_FALSE(fifo);
  EXPECT_EQ(fifo.error().full(),
            "reading " + (dir / "list_b.json").string() + ": not a regular file");

  fs::remove(dir / "list_b.json");
  fs::create_symlink("/dev/zero", dir / "list_b.json");
  const auto zeros = read_mstodo_folder(dir.path());
  ASSERT_FALSE(zeros);
  EXPECT_EQ(zeros.error().full(),
            "reading " + (dir / "list_b.json").string() + ": not a regular file");

  // Removes the link, not its target; without this the next write would go through the link into
  // /dev/zero.
  fs::remove(dir / "list_b.json");
  write_file(dir / "list_b.json", "{}");
  // One byte over the cap, the smallest size that must be refused.
  fs::resize_file(dir / "list_b.json", kMaxListFileBytes + 1);  // sparse: nothing is written
  const auto large = read_mstodo_folder(dir.path());
  ASSERT_FALSE(large);
  EXPECT_EQ(large.error().full(), "reading " + (dir / "list_b.json").string() + ": " +
                                      file_too_large_text(kMaxListFileBytes));
}

// An export folder of four lists: one into an area, one into a named project, one to
// Someday/Maybe, and one whose tasks repeat.
class MsTodoFolderImportTest : public ImportStoreTest {
 protected:
  // The two "Water plants" tasks share a title and a three-day rule, one done and one open; they
  // are to become one repeating task with one completion. Their due times of 23:00 UTC are stored
  // as the next date, so 2024-02-06T23:00 gives 2024-02-07.
  void SetUp() override {
    write_file(dir_ / "list_home.json", R"({"list":{"displayName":"Home"},"tasks":[
      {"id":"h1","title":"Fix the tap","status":"notStarted",
       "checklistItems":[{"displayName":"Buy washer","isChecked":true,"checkedDateTime":"2024-02-01T10:00:00Z"},
                         {"displayName":"Call plumber"}]},
      {"id":"h2","title":"Paint fence","status":"completed",
       "completedDateTime":{"dateTime":"2024-02-03T10:00:00.0000000","timeZone":"UTC"}},
      {"id":"w1","title":"Water plants","status":"completed","recurrence":{"pattern":{"type":"daily","interval":3}},
       "completedDateTime":{"dateTime":"2024-02-04T10:00:00.0000000","timeZone":"UTC"},
       "dueDateTime":{"dateTime":"2024-02-03T23:00:00.0000000","timeZone":"UTC"}},
      {"id":"w2","title":"Water plants","status":"notStarted","recurrence":{"pattern":{"type":"daily","interval":3}},
       "dueDateTime":{"dateTime":"2024-02-06T23:00:00.0000000","timeZone":"UTC"}}]})");
    write_file(dir_ / "list_garden.json", R"({"list":{"displayName":"Garden work"},"tasks":[
      {"id":"g1","title":"Plant roses","importance":"high"},
      {"id":"g2","title":"Mow","status":"completed"}]})");
    write_file(dir_ / "list_books.json", R"({"list":{"displayName":"Books to read"},"tasks":[
      {"id":"b1","title":"Dune"}]})");
    write_file(dir_ / "list_flagged.json", R"({"list":{"displayName":"Flagged Emails"},"tasks":[
      {"id":"f1","title":"Reply to Bob"}]})");
  }

  // A failed import is recorded with its full error and returns an empty string, which matches no
  // expected report.
  std::string import() {
    auto report = import_mstodo_folder(db(), dir_.path(), rules_);
    EXPECT_TRUE(report) << report.error().full();
    return report ? json_compact(import_report_json(*report)) : std::string();
  }

  TempDir dir_;
  // The key is the list's display name, so "Garden work" goes into a project titled Garden and
  // makes no area.
  ListRules rules_ = {{"Garden work", list_rule::Project{"Garden"}}};
};

TEST_F(MsTodoFolderImportTest, ImportsOnceUndoesInOneStepAndAddsOnlyWhatIsNew) {
  // Open are Fix the tap, the open Water plants, Plant roses and Dune; done are Paint fence and
  // Mow. The flagged mail's task is in neither count, though its list is among the four.
  EXPECT_EQ(import(), counts(4, 4, 2, 1, 1, 1, 0));
  EXPECT_EQ(texts("SELECT label FROM txns"), Texts{"Import from Microsoft To Do"});
  EXPECT_EQ(texts("SELECT title FROM areas ORDER BY title"), (Texts{"Books to read", "Home"}));
  EXPECT_EQ(texts("SELECT title FROM projects"), Texts{"Garden"});
  EXPECT_EQ(texts("SELECT t.title || '|' || t.list || '|' || IFNULL(a.title, '') || '|' || "
                  "IFNULL(p.title, '') || '|' || t.status || '|' || IFNULL(t.due, '') FROM tasks t "
                  "LEFT JOIN areas a ON a.id = t.area_id LEFT JOIN projects p ON p.id = "
                  "t.project_id ORDER BY t.title"),
            (Texts{"Dune|someday|Books to read||open|", "Fix the tap|next|Home||open|",
                   "Mow|next||Garden|done|", "Paint fence|next|Home||done|",
                   "Plant roses|next||Garden|open|", "Water plants|next|Home||open|2024-02-07"}));
  EXPECT_EQ(texts("SELECT title || '|' || done FROM steps ORDER BY sort"),
            (Texts{"Buy washer|1", "Call plumber|0"}));
  EXPECT_EQ(texts("SELECT due || '|' || completed_at FROM completions"),
            Texts{"2024-02-04|2024-02-04T10:00:00Z"});

  // One undo takes back the whole import. Undone rows are marked as deleted, hence the filter on
  // that column below.
  EXPECT_EQ(ok(undo_last(db())), std::optional<std::string>("Import from Microsoft To Do"));
  for (const char* table : {"tasks", "steps", "areas", "projects", "completions"})
    EXPECT_EQ(count(std::string("SELECT 1 FROM ") + table + " WHERE deleted = 0"), 0) << table;

  // Undone tasks do not count as already imported, so the same report comes back.
  EXPECT_EQ(import(), counts(4, 4, 2, 1, 1, 1, 0));
  const auto txns = txn_count();
  // Seven source tasks are skipped, the completed Water plants among them, although they made six
  // task rows. With nothing to add, no transaction is recorded.
  EXPECT_EQ(import(), counts(4, 0, 0, 0, 0, 0, 7));
  EXPECT_EQ(txn_count(), txns);

  write_file(dir_ / "list_books.json", R"({"list":{"displayName":"Books to read"},"tasks":[
      {"id":"b1","title":"Dune"},{"id":"b2","title":"Emma"}]})");
  // Emma is the one new id; Dune is among the seven skipped. The new task follows its list to
  // someday.
  EXPECT_EQ(import(), counts(4, 1, 0, 0, 0, 0, 7));
  EXPECT_EQ(count("SELECT 1 FROM tasks WHERE deleted = 0"), 7);
  EXPECT_EQ(texts("SELECT list FROM tasks WHERE title = 'Emma'"), Texts{"someday"});
}

// list_zz.json sorts last, so four good lists precede the failure, and still neither a task nor a
// transaction may be stored.
TEST_F(MsTodoFolderImportTest, AFolderThatCannotBeReadWritesNothing) {
  write_file(dir_ / "list_zz.json", "not json");
  const auto report = import_mstodo_folder(db(), dir_.path(), rules_);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message(), "parsing " + (dir_ / "list_zz.json").string());
  EXPECT_EQ(count("SELECT 1 FROM tasks"), 0);
  EXPECT_EQ(txn_count(), 0);
}

// A folder without list files is a success with zero counts, unlike a folder that does not exist.
TEST_F(MsTodoFolderImportTest, AnEmptyFolderImportsNoLists) {
  TempDir empty;
  EXPECT_EQ(json_compact(import_report_json(ok(import_mstodo_folder(db(), empty.path(), {})))),
            counts(0, 0, 0, 0, 0, 0, 0));
}

}  // namespace
}  // namespace brindo
