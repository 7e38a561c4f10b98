// One server per database file, whatever path reaches it: a second start through a hard link,
// a symbolic link, another spelling of the path, or after the lock file of earlier versions was
// removed or renamed exits with 1, saying why, having touched nothing; the first goes on.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "server_fixture.h"
#include "server_process.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server::testing {
namespace {

namespace fs = std::filesystem;

class DatabaseLockTest : public ServerTest {
 protected:
  // Every file under the test's folder with its size and its time of last change.
  std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> listing() const {
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
      struct stat info {};
      ::lstat(entry.path().c_str(), &info);
      out[entry.path().string()] = {static_cast<std::uintmax_t>(info.st_size),
                                    info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec};
    }
    return out;
  }
};

std::string locked_blob(char fill) { return std::string(kBlobFileBytes + 4096, fill); }

TEST_F(DatabaseLockTest, ASecondServerThroughAnyPathToTheFileExitsHavingTouchedNothing) {
  const Account a = account(1);
  ASSERT_EQ(status(push(a, locked_blob('a'))), 200);
  const fs::path db = dir_ / "sync.db";
  fs::create_directory(dir_ / "sub");
  struct Case {
    const char* what;
    std::function<fs::path()> path;  // prepares the way in, before the listing
  };
  const Case cases[] = {
      {"a hard link",
       [&] {
         fs::create_hard_link(db, dir_ / "hard.db");
         return dir_ / "hard.db";
       }},
      {"a symbolic link",
       [&] {
         fs::create_symlink(db, dir_ / "sub" / "link.db");
         return dir_ / "sub" / "link.db";
       }},
      {"another spelling", [&] { return dir_ / "sub" / ".." / "." / "sync.db"; }},
      {"the old lock file removed",
       [&] {
         fs::remove(dir_ / "sync.db-lock");
         return db;
       }},
      {"the old lock file renamed",
       [&] {
         restart();  // which makes the file again
         fs::rename(dir_ / "sync.db-lock", dir_ / "sync.db-lock.stale");
         return db;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = c.path();
    const auto before = listing();
    ServerProcess second({"--listen", "127.0.0.1:0", "--db", path.string()}, {.errors = true});
    EXPECT_EQ(second.exit_status(std::chrono::seconds(30)), 1);
    EXPECT_NE(second.errors().find("another sync server is running on the database"),
              std::string::npos)
        << second.errors();
    EXPECT_EQ(listing(), before) << "the refused start changed the folder";
  }
  // The first serves on, all it held.
  ASSERT_EQ(status(push(a, "after")), 200);
  const Items all = items(body(pull(a, 0)));
  ASSERT_EQ(all.size(), 2U);
  EXPECT_EQ(all[1].second, "after");
}

// Started alone through a link, a server keeps its blobs beside the file the link leads to, so
// the real path finds them after it.
TEST_F(DatabaseLockTest, TheBlobFolderLiesBesideTheDatabasesRealFile) {
  server_.reset();
  fs::create_directory(dir_ / "elsewhere");
  fs::create_symlink(dir_ / "sync.db", dir_ / "elsewhere" / "link.db");
  ServerOptions through_link = options();
  through_link.db_path = dir_ / "elsewhere" / "link.db";
  {
    auto linked = ASSERT_VALUE(SyncServer::start(through_link));
    httplib::Client c("127.0.0.1", linked->port());
    const auto pushed =
        c.Post("/v1/push", headers(account(1)), locked_blob('l'), "application/octet-stream");
    ASSERT_EQ(status(pushed), 200);
  }
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "link.db-blobs"));
  EXPECT_FALSE(fs::exists(dir_ / "elsewhere" / "link.db-wal"));
  start();
  EXPECT_EQ(items(body(pull(account(1), 0))), (Items{{1, locked_blob('l')}}));
}

}  // namespace
}  // namespace brindo::sync_server::testing
