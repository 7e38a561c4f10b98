// A large blob's bytes are on the disk, under a name that lasts, before the row that names them
// is committed: a push whose file or whose folder cannot be synced stores nothing. Without the
// syncs a power cut could leave a committed row naming a file that is empty or not there.
//
// The test binary's own fsync stands in for the system's, so that a test can make it fail for
// the files it names; all other calls go through to the system.

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "server_fixture.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server::testing {
namespace {

namespace fs = std::filesystem;

std::mutex failing_mutex;
// Which descriptors' syncs fail, by the path they have open; empty: none.
std::function<bool(const fs::path&)> failing_syncs;

bool sync_fails(int fd) {
  std::lock_guard lock(failing_mutex);
  if (!failing_syncs) return false;
  std::error_code ec;
  const fs::path open = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
  return !ec && failing_syncs(open);
}

}  // namespace
}  // namespace brindo::sync_server::testing

extern "C" int fsync(int fd) {
  if (brindo::sync_server::testing::sync_fails(fd)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace brindo::sync_server::testing {
namespace {

class BlobSyncTest : public ServerTest {
 protected:
  void TearDown() override {
    fail_syncs({});
    ServerTest::TearDown();
  }
  static void fail_syncs(std::function<bool(const fs::path&)> which) {
    std::lock_guard lock(failing_mutex);
    failing_syncs = std::move(which);
  }
  fs::path folder() const { return fs::canonical(dir_ / "sync.db-blobs"); }
};

TEST_F(BlobSyncTest, APushWhoseFileOrFolderCannotBeSyncedStoresNothing) {
  const Account a = account(1);
  register_account(a);
  const fs::path blobs = folder();
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> fails;
  };
  const Case cases[] = {
      {"the file's bytes", [&](const fs::path& p) { return p.parent_path() == blobs; }},
      {"the folder's names", [&](const fs::path& p) { return p == blobs; }},
  };
  for (const Case& c : cases) {
    fail_syncs(c.fails);
    const auto refused = push(a, std::string(kBlobFileBytes + 1, 'f'), "", true);
    fail_syncs({});
    EXPECT_EQ(status(refused), 500) << c.what;
    EXPECT_EQ(items(body(pull(a, 0))), (Items{{1, "[]"}})) << c.what;
    EXPECT_TRUE(fs::is_empty(blobs)) << c.what;
  }
  const std::string stored(kBlobFileBytes + 1, 's');
  ASSERT_EQ(status(push(a, stored, "", true)), 200);
  EXPECT_EQ(items(body(pull(a, 1))), (Items{{2, stored}}));
}

}  // namespace
}  // namespace brindo::sync_server::testing
