/*
 * Runs copy_new_files on small trees in a temporary folder. The tests set up a source and a
 * mirror, call it, and check both the returned count or error and what is on the disk afterwards.
 * For that, contents turns a tree into a sorted list that compares in one step.
 */
#include "core/attach/files_mirror.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Every file below `root` as "relative/path=content", sorted.
std::vector<std::string> contents(const fs::path& root) {
  std::vector<std::string> out;
  // An absent root reads as an empty list; the iterator would throw on it.
  if (!fs::exists(root)) return out;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file())
      out.push_back(e.path().lexically_relative(root).string() + "=" + read_file(e.path()));
  }
  // Folder iteration has no set order, so without sorting the comparisons would depend on the file
  // system.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CopyNewFiles, MissingSourceGivesZero) {
  TempDir dir;
  auto n = copy_new_files(dir / "files", dir / "backup");
  ASSERT_TRUE(n);
  EXPECT_EQ(*n, 0u);
  EXPECT_FALSE(fs::exists(dir / "backup"));
}

TEST(CopyNewFiles, CopiesNewFilesOfSubfoldersOnly) {
  TempDir dir;
  const fs::path src = dir / "files";
  const fs::path dst = dir / "backup" / "files";
  write_file(src / "u1" / "a.txt", "A");
  write_file(src / "u2" / "b.txt", "B");
  write_file(src / "u2" / "c.txt", "C");
  write_file(src / "loose.txt", "not in a folder");
  write_file(dst / "u2" / "b.txt", "older copy");  // present: never overwritten

  auto n = ASSERT_VALUE(copy_new_files(src, dst));
  // Only u1/a.txt and u2/c.txt count: b.txt is already in the mirror and loose.txt lies directly
  // in the source.
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(contents(dst),
            (std::vector<std::string>{"u1/a.txt=A", "u2/b.txt=older copy", "u2/c.txt=C"}));

  write_file(src / "u3" / "d.txt", "D");
  EXPECT_EQ(copy_new_files(src, dst).value(), 1u);
  EXPECT_EQ(copy_new_files(src, dst).value(), 0u);
}

TEST(CopyNewFiles, FailedCopyIsReturnedAndEarlierCopiesStay) {
  TempDir dir;
  const fs::path src = dir / "files";
  const fs::path dst = dir / "backup";
  write_file(src / "u1" / "a.txt", "A");
  fs::create_directories(src / "u2" / "nested");  // not a file: cannot be copied
  write_file(src / "u3" / "c.txt", "C");

  auto n = copy_new_files(src, dst);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().full(), "not a regular file");
  // u1 is there and u3 is not, so this relies on folders being taken in name order and on the
  // first failure ending the run.
  EXPECT_EQ(contents(dst), (std::vector<std::string>{"u1/a.txt=A"}));
}

// A link planted in the mirror in place of an attachment's folder is never written through:
// the copy fails and the folder it points at stays as it was.
TEST(CopyNewFiles, ALinkInPlaceOfAFolderOfTheMirrorIsNotWrittenThrough) {
  TempDir dir;
  const fs::path src = dir / "files";
  const fs::path dst = dir / "backup";
  write_file(src / "u1" / "a.txt", "A");
  fs::create_directories(dst);
  fs::create_directories(dir / "elsewhere");
  // The link leads to a real folder, so following it would succeed and put a.txt in elsewhere.
  fs::create_symlink(dir / "elsewhere", dst / "u1");

  auto n = copy_new_files(src, dst);
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().full(), "Not a directory");
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
}

}  // namespace
}  // namespace brindo
