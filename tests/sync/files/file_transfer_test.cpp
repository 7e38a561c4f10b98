#include "sync/file_transfer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/base/base64.h"
#include "core/store/txn.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

using testing::read_file;

TEST(UploadsPaused, LastsADayFromTheFullAnswer) {
  const std::int64_t t = 1772694489000;  // 2026-03-05T07:08:09Z
  const std::optional<std::string> at = "2026-03-05T07:08:09Z";
  EXPECT_TRUE(uploads_paused(at, t + kFilesPauseMs - 1000));
  EXPECT_FALSE(uploads_paused(at, t + kFilesPauseMs));
  EXPECT_TRUE(uploads_paused(at, t - 5000));  // a time in the future pauses too
  EXPECT_FALSE(uploads_paused(std::nullopt, t));
  EXPECT_FALSE(uploads_paused("yesterday", t));
  EXPECT_FALSE(uploads_paused("2026-03-05T07:08:09", t));  // no zone: not a point in time
}

TEST(WritePulledFile, RefusesPathsThatLeaveTheFolder) {
  testing::TempDir dir;
  for (const char* path :
       {"", "/abs", "a/", "a//b", "./x", "a/../b", "..\\x", "c:/x", "a/b:s", "a/.."}) {
    const auto r = write_pulled_file(dir.path(), FileBlob{"id", path, "eA=="});
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().message(), "bad file path from sync") << path;
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(WritePulledFile, WritesThroughAPartialFileAndLeavesWhatIsThere) {
  testing::TempDir dir;
  const fs::path folder = dir / "files";
  ASSERT_TRUE(
      write_pulled_file(folder, FileBlob{"id", "f1\\photo.jpg", base64_encode(to_bytes("jpg"))}));
  EXPECT_EQ(read_file(folder / "f1" / "photo.jpg"), "jpg");
  EXPECT_FALSE(fs::exists(folder / "f1" / "photo.partial"));
  EXPECT_EQ(fs::status(folder / "f1" / "photo.jpg").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(folder / "f1").permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all);

  // Already there: untouched, the data not even decoded.
  ASSERT_OK(write_pulled_file(folder, FileBlob{"id", "f1/photo.jpg", "not base64"}));
  EXPECT_EQ(read_file(folder / "f1" / "photo.jpg"), "jpg");

  const auto bad = write_pulled_file(folder, FileBlob{"id", "f2/notes", "not base64"});
  EXPECT_FALSE(bad);
  EXPECT_FALSE(fs::exists(folder / "f2" / "notes"));
}

// A link or a FIFO in the attachments folder is never followed or waited on by an upload.
TEST(SendAttachmentFile, OnlyARegularFileReachedWithoutALinkIsSent) {
  testing::TempDir dir;
  const fs::path folder = dir / "files";
  fs::create_directories(folder / "f1");
  std::ofstream(dir / "secret", std::ios::binary) << "private";
  std::ofstream(folder / "f1" / "a.txt", std::ios::binary) << "mine";
  fs::create_symlink(dir / "secret", folder / "f1" / "link.txt");
  ASSERT_EQ(::mkfifo((folder / "f1" / "fifo.txt").c_str(), 0600), 0);

  int pushes = 0;
  const FilePush push = [&](std::span<const std::uint8_t>) -> Result<FileSent> {
    ++pushes;
    return FileSent{FileSendOutcome::Sent, PushReceipt{7, "log"}};
  };
  const SyncKey key{};
  auto send = [&](const std::string& path) {
    return send_attachment_file(
               UploadCandidate{"id", path, folder / "f1" / fs::path(path).filename()}, key, push)
        .value()
        .outcome;
  };
  EXPECT_EQ(send("f1/a.txt"), FileSendOutcome::Sent);
  EXPECT_EQ(send("f1/link.txt"), FileSendOutcome::Missing);
  EXPECT_EQ(send("f1/fifo.txt"), FileSendOutcome::Missing);
  EXPECT_EQ(pushes, 1);
}

class SpaceFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write(EntityKind::Project, "p1", {{"title", "Shared"}});
    write(EntityKind::Task, "t1", {{"project_id", "p1"}});
    write(EntityKind::Task, "t2", {{"project_id", "p2"}});
    write(EntityKind::Attachment, "a1", {{"task_id", "t1"}, {"path", "f1/photo.jpg"}});
  }
  void write(EntityKind kind, const std::string& id, const FieldValues& fields) {
    auto txn = begin_txn(*store_, "x", TxnKind::Do).value();
    ASSERT_OK(insert_row_with_id(txn, kind, id, fields));
    ASSERT_OK(commit_txn(std::move(txn)));
  }
  void set(EntityKind kind, const std::string& id, const char* field, const Json& v) {
    auto txn = begin_txn(*store_, "x", TxnKind::Do).value();
    ASSERT_OK(set_field(txn, kind, id, field, v));
    ASSERT_OK(commit_txn(std::move(txn)));
  }
  bool matches(const std::string& id, const std::string& path) {
    auto r = space_file_matches(*store_, ActiveShare{"s1", "p1"}, id, path);
    EXPECT_TRUE(r) << r.error().full();
    return r.value_or(false);
  }
  testing::TempStore store_;
};

TEST_F(SpaceFileTest, OnlyTheAttachmentsOwnPathInAFolderOfItsOwn) {
  EXPECT_TRUE(matches("a1", "f1/photo.jpg"));
  EXPECT_FALSE(matches("a1", "f1/other.jpg"));
  EXPECT_FALSE(matches("missing", "f1/photo.jpg"));

  write(EntityKind::Attachment, "a2", {{"task_id", "t2"}, {"path", "f2/x"}});
  EXPECT_FALSE(matches("a2", "f2/x"));  // another project

  write(EntityKind::Attachment, "a3", {{"task_id", "t1"}, {"path", "f3/a\\b"}});
  EXPECT_FALSE(matches("a3", "f3/a\\b"));
  write(EntityKind::Attachment, "a4", {{"task_id", "t1"}, {"path", "/f4"}});
  EXPECT_FALSE(matches("a4", "/f4"));

  // Another row naming the same folder, even a deleted one, makes the folder not its own.
  write(EntityKind::Attachment, "a5", {{"task_id", "t2"}, {"path", "f1/stolen"}});
  set(EntityKind::Attachment, "a5", "deleted", 1);
  EXPECT_FALSE(matches("a1", "f1/photo.jpg"));

  set(EntityKind::Attachment, "a5", "path", "f5/x");
  set(EntityKind::Attachment, "a1", "deleted", 1);
  EXPECT_FALSE(matches("a1", "f1/photo.jpg"));
}

// A file read from one share whose row came along with its task into another shared project
// here before the file came is kept, so that it goes on to that project's members.
TEST_F(SpaceFileTest, AFileWhoseRowWentOnToAnotherSharedProjectIsKept) {
  write(EntityKind::Task, "t3", {{"project_id", "p3"}});
  write(EntityKind::Attachment, "a6", {{"task_id", "t3"}, {"path", "f6/plan.pdf"}});
  write(EntityKind::Attachment, "a7", {{"task_id", "t2"}, {"path", "f7/plan.pdf"}});
  EXPECT_FALSE(matches("a6", "f6/plan.pdf"));
  ASSERT_OK(store_->conn.execute(
      "INSERT INTO shares (id, project_id, state, deleted) VALUES ('s3', 'p3', 'on', 0)"));
  EXPECT_TRUE(matches("a6", "f6/plan.pdf"));
  EXPECT_FALSE(matches("a7", "f7/plan.pdf"));  // a private project's
}

// A file read from a share for a row this device holds elsewhere, without its file, fills the
// gap; it never replaces a file that is there, nor lands beside a row that does not own its path.
TEST_F(SpaceFileTest, AFileThisDeviceLacksIsTakenWhereverItsRowStands) {
  testing::TempDir files;
  write(EntityKind::Attachment, "a8", {{"task_id", "t2"}, {"path", "f8/list.txt"}});
  const auto fills = [&](const std::string& id, const std::string& path) {
    auto r = space_file_fills_gap(*store_, files.path(), id, path);
    EXPECT_TRUE(r) << r.error().full();
    return r.value_or(false);
  };
  EXPECT_FALSE(matches("a8", "f8/list.txt"));
  EXPECT_TRUE(fills("a8", "f8/list.txt"));
  EXPECT_TRUE(fills("a1", "f1/photo.jpg"));
  EXPECT_FALSE(fills("a8", "f8/other.txt"));
  EXPECT_FALSE(fills("missing", "f8/list.txt"));

  fs::create_directories(files.path() / "f8");
  std::ofstream(files.path() / "f8" / "list.txt") << "mine";
  EXPECT_FALSE(fills("a8", "f8/list.txt"));

  set(EntityKind::Attachment, "a1", "deleted", 1);
  EXPECT_FALSE(fills("a1", "f1/photo.jpg"));
}

}  // namespace
}  // namespace brindo
