// A whole file is put in place only complete and synced: a reader sees the old file or the new
// one, a failure leaves the old one and no temporary file, and a durable write syncs the folder
// after the file.

#include "core/base/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "support/file_text.h"
#include "support/fsync_probe.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;
using testing::FsyncProbe;
using testing::read_file;

fs::path real(const fs::path& p) { return fs::weakly_canonical(p); }

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::ranges::sort(names);
  return names;
}

// Sets the process's umask for one test and puts the old one back.
class Umask {
 public:
  explicit Umask(mode_t mask) : before_(::umask(mask)) {}
  ~Umask() { ::umask(before_); }
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;

 private:
  mode_t before_;
};

TEST(AtomicFile, WritesReplacesAndFailsCleanly) {
  struct Case {
    std::string name;
    std::optional<std::string> before;  // the target's content before the write; none: no file
    FileWriteOptions options;           // .temp_folder is taken as a name in the test's folder
    bool fill_fails = false;            // the content's writer fails after writing a few bytes
    std::string after;                  // the target's content afterwards
    mode_t mode = 0;                    // and its permission bits
    int folder_sync_error = 0;          // the errno every sync of a folder fails with
  };
  const Umask umask(022);
  const std::vector<Case> cases = {
      {"new file, the umask's bits", std::nullopt, {}, false, "new", 0644},
      {"replacing, owner-only", "old", {.mode = 0600}, false, "new", 0600},
      {"the mode exactly, beyond the umask", "old", {.mode = 0775}, false, "new", 0775},
      {"durable, through a temporary file in a folder named",
       "old",
       {.durable = true, .temp_folder = "."},
       false,
       "new",
       0644},
      {"a failing write leaves the old file", "old", {.mode = 0600}, true, "old", 0644},
      {"a failing write makes no file", std::nullopt, {}, true, "", 0},
      // The caller must not go on as if the new name were safe on the disk, although the new
      // file is there.
      {"durable, the folder cannot be synced: fails with the new file in place",
       "old",
       {.mode = 0600, .durable = true},
       false,
       "new",
       0600,
       EIO},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path target = dir / "photo.jpg";
    if (c.before) {
      testing::write_file(target, *c.before);
      ::chmod(target.c_str(), 0644);
    }
    FileWriteOptions options = c.options;
    if (!options.temp_folder.empty()) options.temp_folder = dir / options.temp_folder;

    FsyncProbe::instance().clear();
    FsyncProbe::instance().fail_folders_with(c.folder_sync_error);
    const Status written = write_file_atomically(target, options, [&](int fd) -> Status {
      if (const int error = write_all(
              fd, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new"), 3)))
        return fail_errno(error);
      if (c.fill_fails) return fail("the disk went away");
      return {};
    });
    const auto calls = FsyncProbe::instance().calls();
    FsyncProbe::instance().clear();

    if (c.fill_fails) {
      ASSERT_FALSE(written);
      EXPECT_EQ(written.error().message(), "the disk went away");
      EXPECT_TRUE(calls.empty());
    } else {
      if (c.folder_sync_error != 0) {
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().message(), std::generic_category().message(c.folder_sync_error));
        EXPECT_EQ(written.error().kind(), ErrorKind::kIo);
      } else {
        ASSERT_OK(written);
      }
      // The bytes were synced under the temporary name, before the rename.
      ASSERT_FALSE(calls.empty());
      EXPECT_FALSE(calls[0].folder);
      EXPECT_EQ(calls[0].path.parent_path(), real(dir.path()));
      EXPECT_TRUE(calls[0].path.filename().string().starts_with(".photo.jpg."));
      EXPECT_EQ(calls[0].path.extension(), ".partial");
      // Then the folder, only when durable.
      if (c.options.durable) {
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_TRUE(calls[1].folder);
        EXPECT_EQ(calls[1].path, real(dir.path()));
      } else {
        EXPECT_EQ(calls.size(), 1u);
      }
    }
    EXPECT_EQ(read_file(target), c.after);
    if (c.mode != 0) {
      EXPECT_EQ(mode_of(target), c.mode);
    }
    // Nothing but the target is left in the folder.
    const auto names = names_in(dir.path());
    EXPECT_EQ(names, c.before || !c.fill_fails ? std::vector<std::string>{"photo.jpg"}
                                               : std::vector<std::string>{});
  }
}

TEST(AtomicFile, AFailureToStartOrToRenameLeavesTheTargetAsItWas) {
  testing::TempDir dir;
  const fs::path target = dir / "photo.jpg";
  testing::write_file(target, "old");
  // A temporary file in a folder that does not exist.
  const auto failed = write_file_atomically(target, std::string_view("new"),
                                            {.durable = true, .temp_folder = dir / "gone"});
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message(), "No such file or directory");
  EXPECT_EQ(failed.error().kind(), ErrorKind::kIo);
  EXPECT_EQ(read_file(target), "old");
  // A target whose folder does not exist.
  EXPECT_FALSE(write_file_atomically(dir / "gone" / "photo.jpg", std::string_view("new")));
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"photo.jpg"});
  // A folder holding a file in the target's place: the bytes are written and synced, the rename
  // fails, and the temporary file goes.
  const fs::path taken = dir / "taken";
  testing::write_file(taken / "inside", "kept");
  EXPECT_FALSE(write_file_atomically(taken, std::string_view("new"), {.durable = true}));
  EXPECT_EQ(read_file(taken / "inside"), "kept");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"photo.jpg", "taken"}));
}

// The two steps of a checked download: a private file beside the target, put in its place with
// the target's mode once checked.
TEST(AtomicFile, AFileMadeBesideTakesTheTargetsPlace) {
  const Umask umask(022);
  testing::TempDir dir;
  const fs::path target = dir / "Brindo.AppImage";
  testing::write_file(target, "old program");
  const auto [fd, package] = ASSERT_VALUE(create_file_beside(target));
  EXPECT_EQ(package.parent_path(), dir.path());
  EXPECT_EQ(mode_of(package), 0600u);
  ASSERT_EQ(write_all(fd, std::span(reinterpret_cast<const std::uint8_t*>("new program"), 11)), 0);
  ::close(fd);

  FsyncProbe::instance().clear();
  ASSERT_OK(replace_file_with(target, package, {.mode = 0755, .durable = true}));
  EXPECT_EQ(read_file(target), "new program");
  EXPECT_EQ(mode_of(target), 0755u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Brindo.AppImage"});
  EXPECT_EQ(FsyncProbe::instance().index_of(real(package)), 0);
  EXPECT_EQ(FsyncProbe::instance().index_of(real(dir.path())), 1);

  // A source that is gone: the target stays.
  const auto failed = replace_file_with(target, dir / "gone", {.mode = 0755});
  ASSERT_FALSE(failed);
  EXPECT_EQ(naming_file(failed, target).error().message(),
            "No such file or directory (" + target.string() + ")");
  EXPECT_EQ(read_file(target), "new program");
}

}  // namespace
}  // namespace brindo
