#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string_view>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "backups/backup_all.h"
#include "backups/backup_names.h"
#include "backups/prune_backups.h"
#include "backups/write_backup.h"
#include "core/store/store.h"
#include "support/damaged_row.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::TempStore;

// Needs the parent folder to exist: a stream that cannot open the file reports nothing here, and
// the lack shows only in a later listing.
void touch(const fs::path& path, const std::string& content = "x") {
  std::ofstream(path) << content;
}

// The names in `folder`, sorted.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // A directory iterator gives no fixed order. The sort is by bytes, which the expected lists
  // follow: "Brindo" comes before "brindo", and "-" before ".".
  std::ranges::sort(out);
  return out;
}

// A day of May 2024 as a backup's name: 3 gives 2024-05-03, 12 gives 2024-05-12. Without the added
// zero the name would not count as a backup's, and name order would no longer be day order.
std::string dated(int day) {
  std::string d = std::to_string(day);
  return backup_file_name("2024-05-" + std::string(d.size() < 2 ? "0" : "") + d);
}

// The `sync_code` row marks the store's content, so a copy can be shown to hold the data and not
// just to open.
class Backup : public ::testing::Test {
 protected:
  Backup() {
    EXPECT_TRUE(store->conn.execute("INSERT INTO meta(key, value) VALUES ('sync_code', 'secret')"));
  }
  // The fixture does not create this folder. Cases that place files in it first create it
  // themselves; the others leave that to the backup call.
  fs::path folder() const { return dir / "backups"; }

  TempStore store;
  TempDir dir;
};

TEST(BackupNames, OnlyExactDatedNamesCount) {
  struct Case {
    const char* name;
    bool counts;
  };
  for (const auto& c : std::vector<Case>{
           {"brindo-backup-2024-05-01.db", true},
           {"brindo-backup-9999-12-31.db", true},
           {"brindo-backup-manual.db", false},
           {"brindo-backup-2024-05-01.db.bak", false},
           {"Brindo-Backup-2024-05-01.db", false},
           {"brindo-backup-2024-05-01.partial", false},
           {"brindo-backup-2024-05-01-aB3xZ9.partial", false},
           {"brindo-backup-2024-5-01.db", false},
           {"brindo-backup-2024-05-0x.db", false},
           {"brindo-backup-.db", false},
           {"files", false},
       }) {
    EXPECT_EQ(is_backup_name(c.name), c.counts) << c.name;
  }
  EXPECT_EQ(backup_file_name("2024-05-01"), "brindo-backup-2024-05-01.db");
  // The X's hold the place of six characters that differ from one temporary file to the next.
  EXPECT_EQ(partial_pattern("/b/brindo-backup-2024-05-01.db"),
            "/b/brindo-backup-2024-05-01-XXXXXX.partial");
}

// Two forms count: a full date alone, or a date followed by exactly six letters or digits. Five
// characters, a dot among the six, or anything after ".partial" make it someone else's file.
TEST(BackupNames, LeftoversAreTheTemporaryNamesAlone) {
  struct Case {
    const char* name;
    bool leftover;
  };
  for (const auto& c : std::vector<Case>{
           {"brindo-backup-2024-05-01-aB3xZ9.partial", true},
           {"brindo-backup-2024-05-01.partial", true},
           {"brindo-backup-2024-05-01-aB3xZ.partial", false},
           {"brindo-backup-2024-05-01-aB3x.Z9.partial", false},
           {"brindo-backup-2024-05-01-aB3xZ9.partial.txt", false},
           {"brindo-backup-manual.partial", false},
           {"brindo-backup-2024-05-01.db", false},
           {"my-2024-05-01-aB3xZ9.partial", false},
       }) {
    EXPECT_EQ(is_partial_name(c.name), c.leftover) << c.name;
  }
}

TEST_F(Backup, FirstCallOfADayWritesAnOwnerOnlySnapshotThatOpens) {
  auto written =
      ASSERT_VALUE(backup_into_folder(store->conn, dir / "a" / "b" / "backups", 30, "2024-05-01"));
  EXPECT_EQ(written, dir / "a" / "b" / "backups" / "brindo-backup-2024-05-01.db");
  EXPECT_EQ(names(dir / "a" / "b" / "backups"),
            std::vector<std::string>{"brindo-backup-2024-05-01.db"});

  struct stat info {};
  // The mask below drops the file type bits and leaves the permissions alone.
  ASSERT_EQ(::stat(written.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  auto copy = ASSERT_VALUE(open_store(written.string()));
  auto code = meta_get(copy, "sync_code");
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, "secret");
}

TEST_F(Backup, LaterCallsOfTheSameDayChangeNothingNotEvenPruning) {
  fs::create_directories(folder());
  for (int day = 1; day <= 3; ++day) touch(folder() / dated(day));
  ASSERT_OK(backup_into_folder(store->conn, folder(), 30, "2024-05-04"));
  auto before = names(folder());
  EXPECT_EQ(before.size(), 4u);
  // The keep count of 1 would remove three of the four files if this call pruned, so an unchanged
  // listing proves that it stopped at the day's existing backup.
  auto again = backup_into_folder(store->conn, folder(), 1, "2024-05-04");
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, folder() / dated(4));
  EXPECT_EQ(names(folder()), before);
}

TEST_F(Backup, AFolderOfTheDaysNameCountsAsItsBackup) {
  fs::create_directories(folder() / dated(1));
  auto result = backup_into_folder(store->conn, folder(), 30, "2024-05-01");
  ASSERT_TRUE(result);
  EXPECT_TRUE(fs::is_directory(*result));
  EXPECT_EQ(names(folder()), std::vector<std::string>{dated(1)});
}

TEST_F(Backup, PrunesTheOldestDaysBeyondTheKeepCount) {
  struct Case {
    int old_backups;
    std::uint64_t keep;
    int first_day_left;
    int left;
  };
  // The old backups are days 1 to n of May; every case then writes the one of 1 June. A keep of
  // 0 still keeps that new one.
  for (const auto& c :
       std::vector<Case>{{30, 30, 2, 30}, {30, 26, 6, 26}, {3, 30, 1, 4}, {3, 0, 0, 1}}) {
    TempDir here;
    fs::path f = here / "backups";
    fs::create_directories(f);
    for (int day = 1; day <= c.old_backups; ++day) touch(f / dated(day));
    ASSERT_OK(backup_into_folder(store->conn, f, c.keep, "2024-06-01"));
    auto listed = backup_files(f, "2024-06-01");
    ASSERT_TRUE(listed);
    auto left = *listed;
    std::ranges::sort(left);
    // Has to be fatal: `front` and `back` below must not be called on an empty list.
    ASSERT_EQ(left.size(), static_cast<std::size_t>(c.left)) << "keep " << c.keep;
    EXPECT_EQ(left.back().filename(), "brindo-backup-2024-06-01.db");
    if (c.first_day_left > 0) {
      EXPECT_EQ(left.front().filename(), dated(c.first_day_left));
    }
  }
}

TEST_F(Backup, PruningLeavesOtherNamesAlone) {
  fs::create_directories(folder() / "files");
  for (const char* name : {"brindo-backup-manual.db", "brindo-backup-2024-05-01.db.bak",
                           "Brindo-Backup-2024-05-01.db", "brindo-backup-2024-04-30.partial.txt"}) {
    touch(folder() / name);
  }
  touch(folder() / dated(1));
  // A keep of 1 leaves room for the new day only, so day 1 goes while the near misses stay,
  // uncounted.
  ASSERT_OK(backup_into_folder(store->conn, folder(), 1, "2024-05-02"));
  EXPECT_EQ(names(folder()),
            (std::vector<std::string>{
                "Brindo-Backup-2024-05-01.db", "brindo-backup-2024-04-30.partial.txt",
                "brindo-backup-2024-05-01.db.bak", dated(2), "brindo-backup-manual.db", "files"}));
}

TEST_F(Backup, SnapshotsOfLaterDaysNeitherCountNorGo) {
  // The clock was set ahead once: five snapshots carry days after today.
  fs::create_directories(folder());
  for (int day = 1; day <= 3; ++day) touch(folder() / dated(day));
  for (int day = 20; day <= 24; ++day) touch(folder() / dated(day));
  // Up to today there are days 1, 2, 3 and 10, so a keep of 3 drops day 1 alone. Were the later
  // days counted, they would fill the three places and push out today's snapshot.
  ASSERT_OK(backup_into_folder(store->conn, folder(), 3, "2024-05-10"));
  EXPECT_EQ(names(folder()),
            (std::vector<std::string>{dated(2), dated(3), dated(10), dated(20), dated(21),
                                      dated(22), dated(23), dated(24)}));
}

TEST_F(Backup, OnlyPlainFilesCountSoAFolderOrLinkOfABackupsNameNeverStopsPruning) {
  fs::create_directories(folder() / dated(1) / "inside");
  touch(dir / "elsewhere.db");
  fs::create_symlink(dir / "elsewhere.db", folder() / dated(2));
  for (int day = 3; day <= 5; ++day) touch(folder() / dated(day));
  // The first call sees plain files of days 3, 4, 5 and 1 June and drops 3 and 4; the second drops
  // 5. The folder and the link are older than all of these, yet are neither removed nor counted.
  for (const char* day : {"2024-06-01", "2024-06-02"}) {
    ASSERT_TRUE(backup_into_folder(store->conn, folder(), 2, day)) << day;
  }
  EXPECT_EQ(names(folder()),
            (std::vector<std::string>{dated(1), dated(2), "brindo-backup-2024-06-01.db",
                                      "brindo-backup-2024-06-02.db"}));
  // The listing shows names only, so the folder's content and the link's target are checked
  // separately.
  EXPECT_TRUE(fs::exists(folder() / dated(1) / "inside"));
  EXPECT_TRUE(fs::exists(dir / "elsewhere.db"));
}

TEST_F(Backup, LeftoversOfACutShortSnapshotGoAndAFolderOfSuchANameDoesNotStopTheDay) {
  fs::create_directories(folder() / "brindo-backup-2024-05-01.partial" / "inside");
  // This folder is empty, so a plain remove would succeed on it; its survival shows that folders
  // are passed over, not merely that removing a filled one fails.
  fs::create_directories(folder() / "brindo-backup-2024-05-01-Kept01.partial");
  touch(folder() / "brindo-backup-2024-05-01.partial.keep");
  touch(folder() / "brindo-backup-2024-04-30-a1B2c3.partial", "half a database");
  touch(folder() / "brindo-backup-2024-04-29.partial", "half a database");
  ASSERT_OK(backup_into_folder(store->conn, folder(), 30, "2024-05-01"));
  EXPECT_EQ(names(folder()), (std::vector<std::string>{"brindo-backup-2024-05-01-Kept01.partial",
                                                       dated(1), "brindo-backup-2024-05-01.partial",
                                                       "brindo-backup-2024-05-01.partial.keep"}));
  EXPECT_TRUE(open_store((folder() / dated(1)).string()));
}

TEST_F(Backup, ACopyThatCannotBeWrittenLeavesNoTemporaryFile) {
  touch(dir / "not-a-database", std::string(4096, 'x'));
  // Opening succeeds because SQLite reads the file only on first use, so the failure comes during
  // the backup.
  auto conn = Connection::open((dir / "not-a-database").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(conn);
  auto written = backup_into_folder(*conn, folder(), 30, "2024-05-01");
  ASSERT_FALSE(written);
  // The compared text ends before the six characters that vary.
  EXPECT_TRUE(written.error().message().starts_with(
      "backing up to " + (folder() / "brindo-backup-2024-05-01-").string()))
      << written.error().full();
  EXPECT_TRUE(names(folder()).empty());
}

// SQLite's removal of a rollback journal fails, as it can on a disk that is full or going away.
int unlink_keeping_journals(const char* path) {
  if (std::string_view(path).ends_with("-journal")) {
    // SQLite reads errno after a failed unlink and treats ENOENT as a file already gone; EIO makes
    // it a real failure.
    errno = EIO;
    return -1;
  }
  return ::unlink(path);
}

// The disk fills up during the copy (here: no file of this process may grow past 64 KiB) and
// SQLite's journal beside the copy stays: neither the copy nor the journal is left behind.
TEST_F(Backup, ACopyCutShortByAFullDiskLeavesNeitherTheCopyNorItsJournal) {
  // About 400,000 bytes of filler, far beyond the 65,536 allowed later. It is written before the
  // limit is set, which would otherwise stop this insert too.
  ASSERT_TRUE(store->conn.execute_batch(
      "CREATE TABLE filler(b); INSERT INTO filler SELECT randomblob(4000) FROM "
      "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
      "SELECT i FROM n);"));
  fs::create_directories(folder());
  sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
  // The table of system calls is shared by the whole process, so the earlier entry is kept to be
  // put back for later cases.
  const sqlite3_syscall_ptr unlink_before = vfs->xGetSystemCall(vfs, "unlink");
  ASSERT_EQ(vfs->xSetSystemCall(vfs, "unlink",
                                reinterpret_cast<sqlite3_syscall_ptr>(&unlink_keeping_journals)),
            SQLITE_OK);
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Growing a file past the limit raises SIGXFSZ, which ends the process by default; ignored, it
  // lets the write fail with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
  // limit again.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto written = write_backup(store->conn, folder() / dated(1));
  ::setrlimit(RLIMIT_FSIZE, &before);
  // The signal's handling returns only after the limit is lifted, and everything is restored
  // before the assertion below, which leaves the function when it fails.
  std::signal(SIGXFSZ, old_handler);
  vfs->xSetSystemCall(vfs, "unlink", unlink_before);
  ASSERT_FALSE(written);
  EXPECT_EQ(names(folder()), std::vector<std::string>{});
}

TEST_F(Backup, ADamagedCopyNeverReplacesTheBackupsThere) {
  ASSERT_TRUE(store->conn.execute_batch(testing::kDamagedRowSql));
  fs::create_directories(folder());
  for (int day = 1; day <= 2; ++day) touch(folder() / dated(day));
  // With a keep of 1, a successful run would have removed both older days.
  auto written = backup_into_folder(store->conn, folder(), 1, "2024-05-03");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::kCorrupt);
  EXPECT_THAT(written.error().full(),
              ::testing::EndsWith(": the new copy fails its check (NULL value in junk.a), so the "
                                  "older backups stay as they are"));
  EXPECT_EQ(names(folder()), (std::vector<std::string>{dated(1), dated(2)}));
}

TEST_F(Backup, AReaderCopiesWhileAnotherConnectionHoldsTheWriteLock) {
  ASSERT_TRUE(store->conn.execute("INSERT INTO meta(key, value) VALUES ('seen', 'before')"));
  auto reader = ASSERT_VALUE(open_store_reader(store.path()));
  // The update stays uncommitted while the other connection copies, so the copy must hold the last
  // committed value, "before".
  ASSERT_TRUE(
      store->conn.execute_batch("BEGIN IMMEDIATE; UPDATE meta SET value = 'during' "
                                "WHERE key = 'seen';"));
  auto written = backup_into_folder(reader, folder(), 30, "2024-05-01");
  // Committed before the result is checked, so a failed check does not leave the transaction open.
  ASSERT_TRUE(store->conn.execute_batch("COMMIT;"));
  ASSERT_OK(written);
  auto copy = open_store(written->string());
  ASSERT_TRUE(copy);
  EXPECT_EQ(meta_get(*copy, "seen").value(), "before");
}

TEST_F(Backup, FailuresCarryTheirContextAndOneFolderDoesNotStopTheNext) {
  // A plain file as the parent makes creating the blocked folder fail. Results come in the order
  // of the folders given.
  touch(dir / "not-a-folder");
  fs::path blocked = dir / "not-a-folder" / "backups";
  auto results = backup_all(store->conn, {blocked, folder()}, 30, "2024-05-01");
  ASSERT_EQ(results.size(), 2u);
  ASSERT_FALSE(results[0]);
  EXPECT_EQ(results[0].error().message(), "creating " + blocked.string());
  EXPECT_NE(results[0].error().cause(), nullptr);
  ASSERT_TRUE(results[1]);
  EXPECT_TRUE(fs::exists(folder() / dated(1)));
}

TEST_F(Backup, AFolderThatCannotBeListedFailsThePruneWithTheSystemsErrorAlone) {
  // Listing is what prune_backups does first; a file in place of the folder cannot be listed.
  touch(dir / "plain-file");
  auto pruned = prune_backups(dir / "plain-file", 1, "2024-05-01");
  ASSERT_FALSE(pruned);
  // No cause beneath it: the error is the system's own, unlike the case above, where a "creating"
  // message wraps one.
  EXPECT_EQ(pruned.error().cause(), nullptr);
}

}  // namespace
}  // namespace brindo
