// A received file lands inside the attachments folder whatever links are planted in it: at the
// name a fixed temporary file would have, in place of the attachment's folder or a folder
// further down, dangling or not; nothing outside is written, made or given other permissions,
// and no temporary file is left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/base64.h"
#include "support/file_text.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "sync/file_transfer.h"

namespace brindo {
namespace {

namespace fs = std::filesystem;

// Every entry below `root` (links not followed): its path, type, permissions and, for a file,
// its content.
std::vector<std::string> snapshot(const fs::path& root) {
  std::vector<std::string> entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string line =
        it->path().lexically_relative(root).string() + " " + std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) line += " " + testing::read_file(it->path());
    entries.push_back(line);
  }
  std::ranges::sort(entries);
  return entries;
}

// The files below `root` (links not followed, the planted ones not counted) that look like a
// temporary file.
std::vector<std::string> temporary_files(const fs::path& root) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_symlink(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.starts_with(".") || (name.ends_with(".partial") && name != "notes.partial"))
      found.push_back(name);
  }
  return found;
}

struct Planted {
  std::string name;
  std::string path;  // the received file's stored path
  std::string at;    // where a link is planted, below the attachments folder
  std::string to;    // what it points at, below the folder outside ("": that folder itself)
  bool hard;         // a hard link to the file outside, not a symbolic one
  bool written;      // whether the received bytes are then at `path`, in a file of its own
};

TEST(PulledFileLinks, NothingIsWrittenOutsideWhateverLinksArePlanted) {
  const std::vector<Planted> cases = {
      {"a link at the stem's partial name to a file outside", "f1/photo.jpg", "f1/photo.partial",
       "secret", false, true},
      {"a dangling link at the stem's partial name", "f1/photo.jpg", "f1/photo.partial", "made",
       false, true},
      {"a file named like a partial one, linked from outside", "f1/notes.partial",
       "f1/notes.partial", "secret", true, true},
      {"the attachment's folder a link to a folder outside", "f1/photo.jpg", "f1", "", false,
       false},
      {"the attachment's folder a dangling link", "f1/photo.jpg", "f1", "made", false, false},
      {"a folder further down a link to a folder outside", "f1/sub/photo.jpg", "f1/sub", "", false,
       false},
      {"the file's own name a link to a file outside", "f1/photo.jpg", "f1/photo.jpg", "secret",
       false, false},
  };
  for (const Planted& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path files = dir / "files";
    const fs::path outside = dir / "outside";
    fs::create_directories(outside);
    testing::write_file(outside / "secret", "secret");
    ::chmod((outside / "secret").c_str(), 0644);
    fs::create_directories((files / c.at).parent_path());
    const fs::path to = c.to.empty() ? outside : outside / c.to;
    if (c.hard) {
      fs::create_hard_link(to, files / c.at);
    } else {
      fs::create_symlink(to, files / c.at);
    }
    const auto before = snapshot(outside);

    const std::string data = base64_encode(to_bytes("received"));
    ASSERT_OK(write_pulled_file(files, FileBlob{"id", c.path, data}));

    EXPECT_EQ(snapshot(outside), before);
    std::vector<std::string> top;
    for (const auto& entry : fs::directory_iterator(dir.path()))
      top.push_back(entry.path().filename().string());
    std::ranges::sort(top);
    EXPECT_EQ(top, (std::vector<std::string>{"files", "outside"}));
    EXPECT_EQ(temporary_files(files), std::vector<std::string>{});
    const fs::path target = files / c.path;
    if (c.written) {
      if (!fs::is_regular_file(fs::symlink_status(target))) {
        ADD_FAILURE() << "no file at " << c.path;
        continue;
      }
      EXPECT_EQ(testing::read_file(target), "received");
      EXPECT_EQ(fs::hard_link_count(target), 1u);
    }
  }
}

}  // namespace
}  // namespace brindo
