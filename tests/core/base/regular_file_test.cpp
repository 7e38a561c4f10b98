#include "core/base/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/file_text.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

// What read_regular_file gives: the bytes, or "!" and the error.
std::string read(const fs::path& path, std::size_t cap, FinalLink link = FinalLink::kFollow) {
  auto bytes = read_regular_file(path, cap, {}, link);
  return bytes ? *bytes : "!" + bytes.error().full();
}

// Nothing that is not a regular file is read, and nothing is waited on: a FIFO nobody writes
// to, a link to an endless device, a folder.
TEST(RegularFile, ReadsOnlyRegularFilesAndNeverWaits) {
  testing::TempDir dir;
  testing::write_file(dir / "plain", "hello");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zeros");
  fs::create_symlink(dir / "plain", dir / "link");
  fs::create_directory(dir / "folder");

  EXPECT_EQ(read(dir / "plain", 100), "hello");
  EXPECT_EQ(read(dir / "link", 100), "hello");
  EXPECT_EQ(read(dir / "fifo", 100), "!not a regular file");
  EXPECT_EQ(read(dir / "zeros", 100), "!not a regular file");
  EXPECT_EQ(read(dir / "folder", 100), "!not a regular file");
  EXPECT_EQ(read(dir / "missing", 100), "!No such file or directory");
  EXPECT_EQ(read(dir / "link", 100, FinalLink::kRefuse), "!Too many levels of symbolic links");
}

TEST(RegularFile, RefusesMoreThanTheCap) {
  testing::TempDir dir;
  testing::write_file(dir / "five", "12345");
  EXPECT_EQ(read(dir / "five", 5), "12345");
  EXPECT_EQ(read(dir / "five", 4), "!the file is larger than 4 bytes");
  auto refused = read_regular_file(dir / "five", 4, "That file is too big.");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "That file is too big.");
  EXPECT_EQ(refused.error().kind(), ErrorKind::kRefusedInput);

  // A file that grows after it was opened is still read only up to the cap and one byte more.
  auto file = open_regular_file(dir / "five");
  ASSERT_TRUE(file);
  testing::write_file(dir / "five", std::string(1000, 'x'));
  auto grown = read_capped(*file, 10);
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error().message(), "the file is larger than 10 bytes");
}

TEST(RegularFile, ReadsAtMostWhatIsAsked) {
  testing::TempDir dir;
  testing::write_file(dir / "text", "abcdef");
  auto file = open_regular_file(dir / "text");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 6u);
  EXPECT_EQ(read_at_most(*file, 4).value(), "abcd");
  EXPECT_EQ(read_at_most(*file, 4).value(), "ef");
  EXPECT_EQ(read_at_most(*file, 4).value(), "");
}

}  // namespace
}  // namespace brindo
