// Attachment files travelling between devices beside their rows.

#include <fstream>

#include "core/attach/attachments.h"
#include "run_fixture.h"
#include "support/file_text.h"
#include "sync/file_transfer.h"

namespace brindo::testing {
namespace {

// Each test starts with a and b already paired and the task written on a, so only the attachments
// a test makes itself can show up in the file counts.
class FilesTest : public SyncRunTest {
 protected:
  void SetUp() override {
    SyncRunTest::SetUp();
    a.write(EntityKind::Task, kTask, {{"title", "With files"}});
    pair(a, b);
  }
  // Attaches a new file with `content` on `d`; gives the attachment id.
  std::string attach(Device& d, const std::string& name, const std::string& content) {
    return attach_file(d, scratch_.path(), name, content);
  }
  // Resolved from d's own row and d's own folder, so one id gives a different path on each device,
  // and the row must have reached d first.
  std::filesystem::path file_of(Device& d, const std::string& id) {
    return d.with([&](Store& s) { return attachment_path(s, d.files(), id).value(); });
  }

  Device a, b;
  TempDir scratch_;
};

TEST_F(FilesTest, FilesTravelBothWaysOnceEach) {
  const std::string from_a = attach(a, "a.txt", "written on A");
  const SyncReport sent = a.synced();
  EXPECT_EQ(sent.files, 1u);
  // The marks hold the seq of the file's blob: after the account's announcement (1) and the
  // attachment's row (2).
  EXPECT_EQ(a.meta("file_up:" + from_a), "3");

  const SyncReport got = b.synced();
  EXPECT_EQ(got.files, 1u);
  EXPECT_EQ(read_file(file_of(b, from_a)), "written on A");
  // Receiving leaves the same mark as sending, which is how B's next run knows not to send A's
  // file back.
  EXPECT_EQ(b.meta("file_up:" + from_a), "3");
  EXPECT_FALSE(std::filesystem::exists(file_of(b, from_a).replace_extension("partial")));

  // The explicit length keeps the leading zero byte, where a C string would end: 3 control bytes,
  // 7 characters of text and the literal's closing zero make 11.
  const std::string from_b = attach(b, "b.bin", std::string("\0\1\2 from B", 11));
  EXPECT_EQ(b.synced().files, 1u);  // B's own file only: A's is not sent back
  a.synced();
  EXPECT_EQ(read_file(file_of(a, from_b)), std::string("\0\1\2 from B", 11));
  EXPECT_EQ(a.synced().files, 0u);
}

TEST_F(FilesTest, WithoutAFolderNothingIsSentOrWritten) {
  const std::string id = attach(a, "a.txt", "x");
  EXPECT_EQ(a.synced(false).files, 0u);
  // A run without the folder must leave no mark, or the next run with one would take the file for
  // already sent.
  EXPECT_FALSE(a.meta("file_up:" + id));
  a.synced();
  const SyncReport got = b.synced(false);
  EXPECT_EQ(got.files, 0u);
  EXPECT_FALSE(b.meta("file_up:" + id));
  EXPECT_FALSE(std::filesystem::exists(b.files()));
}

TEST_F(FilesTest, AStoredPathLeavingTheFolderIsReportedAndNeverRead) {
  // The file really exists beside the folder, so the refusal below comes from the path and not
  // from a missing file.
  std::ofstream(a.files().parent_path() / "secret.txt") << "not for the server";
  const std::string id = "44444444-4444-4444-8444-444444444444";
  a.write(EntityKind::Attachment, id,
          {{"task_id", kTask}, {"name", "s"}, {"path", "../secret.txt"}});
  const SyncReport report = a.synced();
  EXPECT_EQ(report.refused_files, std::vector<std::string>{id});
  EXPECT_EQ(report.files, 0u);
  EXPECT_FALSE(a.meta("file_up:" + id));
  b.synced();
  EXPECT_EQ(b.field(EntityKind::Attachment, id, "path"), "../secret.txt");  // the row travels
  EXPECT_FALSE(std::filesystem::exists(b.files().parent_path() / "secret.txt"));
}

TEST_F(FilesTest, AMissingFileWaitsAndAnOversizedOneIsMarkedUnsent) {
  const std::string missing = attach(a, "gone.txt", "x");
  std::filesystem::remove(file_of(a, missing));
  const std::string big = attach(a, "big.bin", "");
  std::filesystem::resize_file(file_of(a, big), kMaxFileBytes + 1);  // sparse, never read
  const SyncReport report = a.synced();
  EXPECT_EQ(report.files, 0u);
  EXPECT_FALSE(a.meta("file_up:" + missing));
  // Both files count as 0 sent, so only the marks tell them apart: the missing one has none and
  // stays due.
  EXPECT_EQ(a.meta("file_up:" + big), "1");
}

TEST_F(FilesTest, AFailedFileUploadSaysSoAndIsTriedAgain) {
  const std::string id = attach(a, "a.txt", "x");
  a.synced(false);  // the row goes; the file waits for a run with the folder
  // Set only once the row has gone, so that the push meeting the 503 is the file's and not the
  // row's.
  fault({{"path", "/v1/push"},
         {"kind", "status"},
         {"status", 503},
         {"body", R"({"error":"down for a moment"})"}});
  auto failed = a.sync();
  // ASSERT rather than EXPECT, since error() on the next line may be read only if the run failed.
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().full(), "sending a file: down for a moment");
  EXPECT_FALSE(a.meta("file_up:" + id));
  EXPECT_EQ(a.synced().files, 1u);
  b.synced();
  EXPECT_EQ(read_file(file_of(b, id)), "x");
}

// With a quota of 64 bytes, the 200 bytes attached below are refused even as the account's first
// file.
class FullServerTest : public FilesTest {
 protected:
  void configure(sync_server::ServerOptions& options) override { options.file_quota_bytes = 64; }
};

TEST_F(FullServerTest, AFullAccountPausesUploadsForADay) {
  const std::string id = attach(a, "a.txt", std::string(200, 'x'));
  // Unlike the 503 above, a full account does not fail the run: it still gives a report, with
  // files_full set.
  const SyncReport full = a.synced();
  EXPECT_TRUE(full.files_full);
  EXPECT_EQ(full.files, 0u);
  EXPECT_FALSE(a.meta("file_up:" + id));
  EXPECT_EQ(a.meta("files_full_at"), "2026-03-05T07:08:09Z");

  // Stops one second short of the pause's end; the later 1000 brings the total to exactly
  // kFilesPauseMs.
  a.clock().advance(kFilesPauseMs - 1000);
  EXPECT_TRUE(a.synced().files_full);
  // A run without the folder has no files to hold back, so it reports nothing full even during the
  // pause.
  EXPECT_FALSE(a.synced(false).files_full);
  a.clock().advance(1000);
  EXPECT_TRUE(a.synced().files_full);  // tried again and refused again
}

}  // namespace
}  // namespace brindo::testing
