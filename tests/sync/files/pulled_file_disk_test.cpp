// A received file is on the disk, whole, before the rows that name it are committed, and a
// damaged copy left by a power cut is mended by the next copy received.

#include <gtest/gtest.h>

#include <fstream>

#include "core/base/base64.h"
#include "support/file_text.h"
#include "support/fsync_probe.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "sync/file_transfer.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::FsyncProbe;

fs::path real(const fs::path& p) { return fs::weakly_canonical(p); }

using testing::read_file;

FileBlob blob(const std::string& path, const std::string& content) {
  return FileBlob{"id", path, base64_encode(to_bytes(content))};
}

TEST(PulledFileOnDisk, IsSyncedWithItsNewFoldersBeforeTheCallReturns) {
  testing::TempDir dir;
  const fs::path files = dir / "files";
  FsyncProbe::instance().clear();
  ASSERT_OK(write_pulled_file(files, blob("f1/photo.jpg", "jpg")));
  EXPECT_EQ(read_file(files / "f1" / "photo.jpg"), "jpg");

  auto& probe = FsyncProbe::instance();
  const auto calls = probe.calls();
  int data = -1;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    if (!calls[i].folder && calls[i].path.parent_path() == real(files / "f1") &&
        calls[i].path.extension() == ".partial")
      data = static_cast<int>(i);
  }
  ASSERT_GE(data, 0) << "the bytes were never synced under a temporary name";
  EXPECT_GT(probe.index_of(real(files / "f1")), data);  // the file's name
  EXPECT_GE(probe.index_of(real(files)), 0);            // the new folder f1
  EXPECT_GE(probe.index_of(real(dir.path())), 0);       // the new attachments folder
}

TEST(PulledFileOnDisk, AFileHoldingOtherBytesGivesWayToTheReceivedOne) {
  testing::TempDir dir;
  const fs::path files = dir / "files";
  fs::create_directories(files / "f1");
  { std::ofstream(files / "f1" / "photo.jpg"); }  // left empty by a power cut

  ASSERT_OK(write_pulled_file(files, blob("f1/photo.jpg", "jpg")));
  EXPECT_EQ(read_file(files / "f1" / "photo.jpg"), "jpg");
  { std::ofstream(files / "f1" / "photo.jpg", std::ios::binary) << "jp"; }  // cut short
  ASSERT_OK(write_pulled_file(files, blob("f1/photo.jpg", "jpg")));
  EXPECT_EQ(read_file(files / "f1" / "photo.jpg"), "jpg");

  // The same bytes: nothing is written again.
  FsyncProbe::instance().clear();
  ASSERT_OK(write_pulled_file(files, blob("f1/photo.jpg", "jpg")));
  EXPECT_TRUE(FsyncProbe::instance().calls().empty());
  // A folder where the file would go is left alone.
  fs::create_directories(files / "f2" / "notes");
  ASSERT_OK(write_pulled_file(files, blob("f2/notes", "text")));
  EXPECT_TRUE(fs::is_directory(files / "f2" / "notes"));
}

}  // namespace
}  // namespace brindo
