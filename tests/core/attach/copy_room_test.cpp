// Copies onto a nearly full disk: attachments go to a small tmpfs mounted for the test (the
// tests run as root; where mounting is not allowed they are skipped), so that a file larger
// than its free space, and a file of /proc that states no size, meet a real limit.

#include "core/attach/copy_room.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/attach/attachments.h"
#include "core/store/txn.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class SmallDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=32m,mode=0700") != 0)
      GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    mounted_ = true;
    auto txn = begin_txn(*store_, "Capture", TxnKind::Do).value();
    task_ = insert_row(txn, EntityKind::Task, {{"title", "Taxes"}}).value();
    ASSERT_OK(commit_txn(std::move(txn)));
  }
  void TearDown() override {
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  struct statvfs usage() const {
    struct statvfs s {};
    EXPECT_EQ(::statvfs(disk_.c_str(), &s), 0);
    return s;
  }
  // What a copy may write there: the free space less 5 % of the disk.
  std::uint64_t room_mb() const {
    const struct statvfs s = usage();
    return (s.f_bavail * s.f_frsize - s.f_blocks * s.f_frsize / 20) / kMiB;
  }
  std::size_t entries_on_disk() const {
    return static_cast<std::size_t>(
        std::distance(fs::recursive_directory_iterator(disk_), fs::recursive_directory_iterator()));
  }
  Result<std::vector<std::string>> attach(const fs::path& source) {
    return attach_files(*store_, disk_ / "files", task_, std::vector<fs::path>{source});
  }
  std::int64_t rows() {
    return store_->conn.query_value<std::int64_t>("SELECT COUNT(*) FROM attachments").value();
  }

  testing::TempStore store_;
  fs::path disk_ = store_.dir() / "disk";
  bool mounted_ = false;
  std::string task_;
};

// A 1 GiB sparse file (it takes no space where it lies) is refused by its size before a byte is
// written or a folder made: the small disk is as it was.
TEST_F(SmallDisk, AFileLargerThanTheFreeSpaceIsRefusedAtOnce) {
  const fs::path sparse = store_.dir() / "image.iso";
  std::ofstream(sparse).flush();
  fs::resize_file(sparse, 1024 * kMiB);
  const struct statvfs before = usage();

  const auto ids = attach(sparse);
  ASSERT_FALSE(ids);
  EXPECT_EQ(ids.error().full(), "copying " + sparse.string() +
                                    ": not enough free space: the file is 1024 MB, and the disk "
                                    "it is copied to takes only " +
                                    std::to_string(room_mb()) +
                                    " MB more (the rest stays free for the database and other "
                                    "files)");
  const struct statvfs after = usage();
  EXPECT_EQ(after.f_bfree, before.f_bfree);
  EXPECT_EQ(after.f_ffree, before.f_ffree);
  EXPECT_EQ(entries_on_disk(), 0u);
  EXPECT_EQ(rows(), 0);
}

// A file of /proc says it holds nothing: /proc/self/pagemap reads on for about 256 GB, and is
// read only up to what the disk can take, then refused with nothing of it left; a short one
// (/proc/self/status) is copied whole.
TEST_F(SmallDisk, AFileThatStatesNoSizeIsReadOnlyUpToTheRoom) {
  const struct statvfs before = usage();
  const fs::path pagemap = "/proc/self/pagemap";
  const auto refused = attach(pagemap);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().full(),
            "copying /proc/self/pagemap: not enough free space: the file holds more than the " +
                std::to_string(room_mb()) +
                " MB the disk it is copied to takes (the rest stays free for the database and "
                "other files)");
  EXPECT_EQ(usage().f_bfree, before.f_bfree);
  for (const auto& entry : fs::recursive_directory_iterator(disk_))
    EXPECT_FALSE(entry.is_regular_file()) << entry.path();
  EXPECT_EQ(rows(), 0);

  const auto ids = ASSERT_VALUE(attach("/proc/self/status"));
  const std::string path =
      store_->conn
          .query_value<std::string>("SELECT path FROM attachments WHERE id = ?1", {ids.at(0)})
          .value();
  EXPECT_TRUE(testing::read_file(disk_ / "files" / path).starts_with("Name:"));
}

}  // namespace
}  // namespace brindo
