/*
 * Checks three ways of keeping data to its owner: tightening an existing tree, writing a single
 * file, and creating files under a temporary umask. The tests first give files known, often wider
 * modes, then make the call and compare the mode bits on disk.
 */
#include "core/settings/owner_only.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "core/base/file_mode_mask.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo::testing {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link is not followed, and keeps the set-id and sticky bits, so a stray one
// would fail the comparison.
mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

void make(const fs::path& path, mode_t mode, bool folder = false) {
  if (folder) {
    fs::create_directories(path);
  } else {
    std::ofstream(path) << "x";
  }
  // Set after creation because the umask could strip bits from a mode given on creation, such as
  // the group's write bit in 0664.
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
}

TEST(OwnerOnly, ATreeLosesEveryBitOfTheGroupAndOthersAndKeepsTheOwners) {
  TempDir dir;
  const fs::path root = dir / "data";
  make(root, 0755, true);
  make(root / "settings.json", 0644);
  make(root / "webview", 0775, true);
  make(root / "webview" / "localstorage", 0777, true);
  make(root / "webview" / "localstorage" / "app.localstorage", 0664);
  make(root / "files", 0755, true);
  // Has no owner write bit: 0440 must become 0400, which setting a fixed 0600 would get wrong.
  make(root / "files" / "scan.pdf", 0440);
  make(dir / "outside.txt", 0644);
  fs::create_symlink(dir / "outside.txt", root / "link");

  ASSERT_OK(make_tree_owner_only(root));
  EXPECT_EQ(mode_of(root), 0700u);
  EXPECT_EQ(mode_of(root / "settings.json"), 0600u);
  EXPECT_EQ(mode_of(root / "webview"), 0700u);
  EXPECT_EQ(mode_of(root / "webview" / "localstorage"), 0700u);
  EXPECT_EQ(mode_of(root / "webview" / "localstorage" / "app.localstorage"), 0600u);
  EXPECT_EQ(mode_of(root / "files"), 0700u);
  EXPECT_EQ(mode_of(root / "files" / "scan.pdf"), 0400u);  // the owner's bits stay
  // A link inside is not followed: what it points at is not ours.
  EXPECT_EQ(mode_of(dir / "outside.txt"), 0644u);

  EXPECT_TRUE(make_tree_owner_only(dir / "missing"));
}

TEST(OwnerOnly, AWrittenFileIsTheOwnersAloneAlsoWhenItWasOpenBefore) {
  TempDir dir;
  // Opening an existing file leaves its mode alone, so 0666 would survive a write that gave a mode
  // on creation only.
  make(dir / "marker", 0666);
  ASSERT_OK(write_owner_only_file(dir / "marker", "shown"));
  EXPECT_EQ(mode_of(dir / "marker"), 0600u);
  EXPECT_EQ(read_file(dir / "marker"), "shown");
  ASSERT_OK(write_owner_only_file(dir / "new", ""));
  EXPECT_EQ(mode_of(dir / "new"), 0600u);
  EXPECT_FALSE(write_owner_only_file(dir / "no" / "such", "x"));
}

TEST(FileModeMask, ATemporaryMaskIsPutBack) {
  // Fixes the starting mask so that both results are known: 0666 without the bits of 022 is 0644,
  // without those of 077 it is 0600.
  const mode_t before = ::umask(022);
  TempDir dir;
  with_file_mode_mask(077, [&] { std::ofstream(dir / "private") << "x"; });
  std::ofstream(dir / "plain") << "x";
  EXPECT_EQ(mode_of(dir / "private"), 0600u);
  EXPECT_EQ(mode_of(dir / "plain"), 0644u);
  ::umask(before);
}

}  // namespace
}  // namespace brindo::testing
