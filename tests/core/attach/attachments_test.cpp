/*
 * Runs the attachment functions on a temporary store and real files: copying files in, recording
 * them, looking them up and removing them. A test usually makes a task, writes sources under src,
 * attaches them into files() and then compares the rows, the newest transaction's label and what
 * lies on disk. The store's fixed time and the Berlin time zone make the time-stamped names
 * predictable. Failing calls are also checked for what they leave behind, in the database and in
 * the folder.
 */
#include "core/attach/attachments.h"

#include <gtest/gtest.h>

#include <ctime>

#include "core/store/txn.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/scoped_env.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempStore;
using testing::write_file;

class AttachmentsTest : public ::testing::Test {
 protected:
  // tz_ is built before SetUp runs, so TZ is already changed here. The C library has to be told,
  // because localtime_r need not read TZ again by itself.
  void SetUp() override { tzset(); }
  void TearDown() override { tzset(); }

  Store& db() { return *store_; }
  fs::path files() const { return store_.dir() / "files"; }
  // Sources lie under src, apart from files(), so counts taken in files() see copies only.
  fs::path source(const std::string& name, const std::string& content = "data") {
    const fs::path p = store_.dir() / "src" / name;
    write_file(p, content);
    return p;
  }
  // Commits a transaction of its own, so a test that checks for new rows in txns has to take the
  // count after this call.
  std::string make_task(const std::string& title) {
    auto txn = begin_txn(db(), "Capture", TxnKind::Do).value();
    auto id = insert_row(txn, EntityKind::Task, {{"title", title}}).value();
    EXPECT_TRUE(commit_txn(std::move(txn)));
    return id;
  }
  std::int64_t count(const std::string& sql) {
    return db().conn.query_value<std::int64_t>(sql).value();
  }
  std::string last_label() {
    return db()
        .conn.query_value<std::string>("SELECT label FROM txns ORDER BY seq DESC LIMIT 1")
        .value();
  }
  // For calls that should succeed; tests of failures call attach_files directly. On an error the
  // test is marked as failed and the list comes back empty.
  std::vector<std::string> attach(const std::string& task, const std::vector<fs::path>& paths) {
    auto ids = attach_files(db(), files(), task, paths);
    EXPECT_TRUE(ids) << ids.error().full();
    return ids.value_or(std::vector<std::string>{});
  }
  // Number of UUID folders in the attachments folder.
  std::size_t folder_count() {
    // Iterating over a folder that does not exist would throw, and before the first attach there
    // is none.
    if (!fs::exists(files())) return 0;
    std::size_t n = 0;
    // Looks at the top level only; is_directory adds 0 or 1.
    for (const auto& e : fs::directory_iterator(files())) n += e.is_directory();
    return n;
  }

  // Berlin is at UTC+1 in early March, so the local time in shown names differs by an hour from
  // the UTC time in created_at, and a mix-up of the two would show.
  ScopedEnv tz_{"TZ", "Europe/Berlin"};
  TempStore store_;  // 2026-03-05T07:08:09Z, 08:08:09 in Berlin
};

TEST(FilesDir, BesideTheDatabase) {
  EXPECT_EQ(files_dir("/data/brindo.db"), fs::path("/data/files"));
  // Paths compare part by part, so "./files" is not equal to "files": a bare database name must
  // give the form with the dot.
  EXPECT_EQ(files_dir("brindo.db"), fs::path("./files"));
  EXPECT_EQ(files_dir("rel/dir/brindo.db"), fs::path("rel/dir/files"));
}

TEST_F(AttachmentsTest, EmptyListTouchesNothingEvenForAMissingTask) {
  // The empty list is answered before the task is looked up, which is why an unknown id still
  // succeeds.
  auto ids = attach_files(db(), files(), "no-such-task", {});
  ASSERT_TRUE(ids);
  EXPECT_TRUE(ids->empty());
  EXPECT_FALSE(fs::exists(files()));
  EXPECT_EQ(count("SELECT COUNT(*) FROM txns"), 0);
}

TEST_F(AttachmentsTest, MissingTaskFailsBeforeCopying) {
  // The source exists, so the missing task is the only thing that can fail. That files() is not
  // there afterwards shows the task is looked up before any folder is made.
  const std::vector<fs::path> paths = {source("a.txt")};
  auto ids = attach_files(db(), files(), "no-such-task", paths);
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().message(), "Query returned no rows");
  EXPECT_FALSE(fs::exists(files()));
}

TEST_F(AttachmentsTest, OneFileIsCopiedRecordedAndLabelled) {
  const auto task = make_task("Write the report");
  const fs::path src = source("report.pdf", "%PDF-1.7 body");
  // Gives the source mode 0711, so a copy that took over the source's mode would fail the 0600
  // check at the end.
  fs::permissions(src, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);

  const auto ids = attach(task, {src});
  ASSERT_EQ(ids.size(), 1u);
  EXPECT_EQ(last_label(), R"(Attach "report.pdf" to "Write the report")");
  EXPECT_EQ(db().conn.query_value<std::string>("SELECT kind FROM txns ORDER BY seq DESC").value(),
            "do");

  // Joins the six columns into one text, so that a single comparison covers the whole row.
  auto row = db().conn.query_row(
      "SELECT task_id, name, path, size, created_at, deleted FROM attachments WHERE id = ?1",
      {ids[0]}, [](const Statement& s) {
        return s.get<std::string>(0).value() + "|" + s.get<std::string>(1).value() + "|" +
               s.get<std::string>(2).value() + "|" +
               std::to_string(s.get<std::int64_t>(3).value()) + "|" +
               s.get<std::string>(4).value() + "|" + std::to_string(s.get<std::int64_t>(5).value());
      });
  ASSERT_TRUE(row);
  const std::string stored_path =
      db().conn.query_value<std::string>("SELECT path FROM attachments").value();
  // A UUID of 36 characters, the slash and the 10 characters of "report.pdf": 47 in all.
  ASSERT_EQ(stored_path.size(), 36u + 1 + 10);
  EXPECT_EQ(stored_path.substr(36), "/report.pdf");
  EXPECT_NE(stored_path.substr(0, 36), ids[0]);  // the folder has a UUID of its own
  // 13 is the byte length of "%PDF-1.7 body".
  EXPECT_EQ(*row, task + "|report.pdf|" + stored_path + "|13|2026-03-05T07:08:09Z|0");

  const auto path = ASSERT_VALUE(attachment_path(db(), files(), ids[0]));
  EXPECT_EQ(path, files() / stored_path);
  EXPECT_EQ(read_file(path), "%PDF-1.7 body");
  // Owner-only, whatever the source's mode and the umask.
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(path.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(files()).permissions(), fs::perms::owner_all);
}

TEST_F(AttachmentsTest, NamesOfCopiedFiles) {
  const auto task = make_task("Task");
  // Only the last source holds "odd", so reading it through ids[3] also shows that the ids follow
  // the order of the given paths.
  const auto ids = attach(task, {source("image.png"), source("notes for me.txt"),
                                 source("Screenshot"), source("a:b\\c.txt", "odd")});
  ASSERT_EQ(ids.size(), 4u);
  // substr counts from 1, so 38 skips the 36 characters of the folder name and the slash. The
  // order is by byte, which puts the capitals first.
  auto names = db().conn.query_column<std::string>(
      "SELECT name || ' -> ' || substr(path, 38) FROM attachments ORDER BY name");
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, (std::vector<std::string>{
                        "Image 2026-03-05 08.08.09.png -> Image 2026-03-05 08.08.09.png",
                        "Screenshot 2026-03-05 08.08.09 -> Screenshot 2026-03-05 08.08.09",
                        "a:b\\c.txt -> a_b_c.txt",
                        "notes for me.txt -> notes for me.txt",
                    }));
  // The odd name is shown as it was, and its copy is found again.
  EXPECT_EQ(read_file(attachment_path(db(), files(), ids[3]).value()), "odd");
  // Each file gets a folder to itself, so files of the same name cannot collide.
  EXPECT_EQ(folder_count(), 4u);
}

TEST_F(AttachmentsTest, SeveralFilesAndALongTitle) {
  const std::string title = "Prepare the quarterly budget review for the board";  // 49
  const auto task = make_task(title);
  attach(task, {source("a.txt"), source("b.txt"), source("c.txt")});
  // The cut falls after 40 characters, and the 40th is the blank after "for", which is why a blank
  // stands before the dots. Several files are given as a count, a single one by its name.
  EXPECT_EQ(last_label(), R"(Attach 3 files to "Prepare the quarterly budget review for ...")");

  attach(task, {source("report.pdf")});
  EXPECT_EQ(last_label(),
            R"(Attach "report.pdf" to "Prepare the quarterly budget review for ...")");
}

TEST_F(AttachmentsTest, MissingSourceMidListKeepsEarlierCopiesAndWritesNoRow) {
  const auto task = make_task("Task");
  const fs::path missing = store_.dir() / "src" / "gone.txt";
  // Files are copied in list order, so a.txt and b.txt are done when the third one fails, and
  // d.txt is never reached.
  const std::vector<fs::path> paths = {source("a.txt"), source("b.txt"), missing, source("d.txt")};
  const auto txns_before = count("SELECT COUNT(*) FROM txns");

  auto ids = attach_files(db(), files(), task, paths);
  ASSERT_FALSE(ids);
  // message() holds the context alone; full() adds the system's cause after a colon.
  EXPECT_EQ(ids.error().message(), "copying " + missing.string());
  EXPECT_EQ(ids.error().full(), "copying " + missing.string() + ": No such file or directory");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM txns"), txns_before);
  // a and b stay copied; the folder made for the missing file stays empty.
  std::size_t files_copied = 0;
  // Has to be recursive, as the copies lie one level down in their own folders.
  for (const auto& e : fs::recursive_directory_iterator(files()))
    files_copied += e.is_regular_file();
  EXPECT_EQ(files_copied, 2u);
  // One each for a.txt, b.txt and the missing file, whose folder is made before its copy is tried;
  // none for d.txt.
  EXPECT_EQ(folder_count(), 3u);
}

TEST_F(AttachmentsTest, FolderThatCannotBeCreatedGivesItsContext) {
  const auto task = make_task("Task");
  // A plain file stands where the folder should be, so no folder can be made beneath it.
  write_file(files(), "a file where the folder should be");
  const std::vector<fs::path> paths = {source("a.txt")};
  auto ids = attach_files(db(), files(), task, paths);
  ASSERT_FALSE(ids);
  // The new folder's random name follows the slash, so only the start of the message can be
  // compared.
  EXPECT_TRUE(ids.error().message().starts_with("creating " + files().string() + "/"))
      << ids.error().full();
}

TEST_F(AttachmentsTest, SourceThatIsAFolderIsRefused) {
  const auto task = make_task("Task");
  // Called only so that the src folder exists; the folder itself is then given as the source.
  source("x.txt");
  const std::vector<fs::path> paths = {store_.dir() / "src"};
  auto ids = attach_files(db(), files(), task, paths);
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().full(),
            "copying " + (store_.dir() / "src").string() + ": not a regular file");
}

TEST_F(AttachmentsTest, RemovingMarksTheRowAndKeepsTheFile) {
  const auto task = make_task("Task");
  const auto id = attach(task, {source("a-name-that-is-much-longer-than-forty-chars.txt")})[0];
  // Taken before the removal, to compare with what the lookup gives afterwards.
  const fs::path file = attachment_path(db(), files(), id).value();

  ASSERT_OK(delete_attachment(db(), id));
  // The file name is shortened like a task title: its first 40 characters end in "forty-ch".
  EXPECT_EQ(last_label(), R"(Remove "a-name-that-is-much-longer-than-forty-ch...")");
  EXPECT_EQ(count("SELECT COUNT(*) FROM attachments WHERE deleted = 0"), 0);
  EXPECT_TRUE(fs::exists(file));
  EXPECT_EQ(attachment_path(db(), files(), id).value(), file);  // still resolves

  // The repeated removal must succeed without adding a transaction, while an unknown id is an
  // error.
  const auto txns = count("SELECT COUNT(*) FROM txns");
  ASSERT_TRUE(delete_attachment(db(), id));  // already removed: no change, no undo step
  EXPECT_EQ(count("SELECT COUNT(*) FROM txns"), txns);

  auto missing = delete_attachment(db(), "nope");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "Query returned no rows");
}

TEST_F(AttachmentsTest, NameAndSizeOfLiveAttachmentsOnly) {
  const auto id = attach(make_task("Task"), {source("notes.txt", "twelve bytes")})[0];
  const auto live = ASSERT_VALUE(live_attachment_name_size(db(), id));
  EXPECT_EQ(live.name, "notes.txt");
  // "twelve bytes" is itself 12 bytes long.
  EXPECT_EQ(live.size, 12);

  ASSERT_OK(delete_attachment(db(), id));
  // A removed attachment and an unknown id give the same error here, whereas attachment_path still
  // resolves a removed one.
  for (const std::string& gone : {id, std::string("nope")}) {
    auto missing = live_attachment_name_size(db(), gone);
    ASSERT_FALSE(missing) << gone;
    EXPECT_EQ(missing.error().message(), "Query returned no rows");
  }
}

TEST_F(AttachmentsTest, BackslashAndSlashPathsNameTheSameFile) {
  const auto task = make_task("Task");
  const auto id = attach(task, {source("a.txt")})[0];
  const fs::path with_slash = attachment_path(db(), files(), id).value();

  const std::string stored =
      db().conn.query_value<std::string>("SELECT path FROM attachments").value();
  std::string backslashed = stored;
  // Index 36 is the separator right after the folder's UUID, so the stored path becomes the UUID,
  // a backslash and "a.txt".
  backslashed[36] = '\\';
  auto txn = begin_txn(db(), "Edit", TxnKind::Do).value();
  ASSERT_OK(set_field(txn, EntityKind::Attachment, id, "path", backslashed));
  ASSERT_OK(commit_txn(std::move(txn)));

  // The lookup has to read the backslash as a separator. On Linux it is an ordinary character in a
  // file name, and the path would otherwise name a file that is not there.
  EXPECT_EQ(attachment_path(db(), files(), id).value(), with_slash);
  EXPECT_EQ(read_file(with_slash), "data");
}

TEST_F(AttachmentsTest, PathsThatCouldLeaveTheFolderAreRefused) {
  // Refused are empty and absolute paths, empty, "." and ".." parts, a slash at the end, and a
  // colon, with or without a drive letter. Backslash forms are refused like those with slashes.
  const char* bad[] = {
      "",      "/etc/passwd", "../secret", "a/../../secret",       "a//b",      "a/",   ".",
      "a/./b", "C:\\x.txt",   "C:/x.txt",  "\\\\server\\share\\x", "..\\..\\x", "a:b/c"};
  for (const char* path : bad) {
    auto r = resolve_stored_path(files(), path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message(), "bad file path") << path;
  }
  // The length is given because a plain C string would end at the zero byte and be read as "a/b".
  auto nul = resolve_stored_path(files(), std::string_view("a/b\0c", 5));
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error().message(), "bad file path");

  // Two dots inside a name are allowed; only a part that is exactly ".." is refused.
  EXPECT_EQ(resolve_stored_path(files(), "u/x..y.txt").value(), files() / "u" / "x..y.txt");

  // The same through a synced row.
  const auto task = make_task("Task");
  const auto id = attach(task, {source("a.txt")})[0];
  // Storing the bad path succeeds, even in a Remote transaction, so the check has to happen when
  // the path is looked up.
  auto txn = begin_txn(db(), "Edit", TxnKind::Remote).value();
  ASSERT_OK(set_field(txn, EntityKind::Attachment, id, "path", "../../brindo.db"));
  ASSERT_OK(commit_txn(std::move(txn)));
  auto r = attachment_path(db(), files(), id);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "bad file path");
  EXPECT_EQ(attachment_path(db(), files(), "nope").error().message(), "Query returned no rows");
}

}  // namespace
}  // namespace brindo
