// Large blobs kept as files beside the database: written without the service's lock, so a push
// of tens of megabytes holds up nobody, yet seen by pulls only once stored, whole and in order.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "server_fixture.h"
#include "server_process.h"
#include "support/loopback_client.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server::testing {
namespace {

namespace fs = std::filesystem;

class BlobFilesTest : public ServerTest {
 protected:
  // From now on a large push stops once its file is written, before its row is stored, until
  // release(); `stored_file` is ready when one has stopped there.
  void hold_large_pushes() {
    options().blob_file_written = [this] {
      file_written_.set_value();
      // Bounded, so a fault that kept the test from releasing it cannot hang the run.
      (void)released_.wait_for(std::chrono::seconds(60));
    };
    restart();
  }
  void wait_until_file_written() {
    ASSERT_EQ(file_written_future_.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the large push never reached its store step";
  }
  void release() { release_.set_value(); }

  fs::path folder() const { return dir_ / "sync.db-blobs"; }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (fs::is_directory(folder()))
      for (const auto& entry : fs::directory_iterator(folder()))
        names.push_back(entry.path().filename().string());
    return names;
  }

  std::promise<void> file_written_;
  std::future<void> file_written_future_ = file_written_.get_future();
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
};

// Past the size kept in rows, with bytes that differ along the whole blob.
std::string large_blob(char first) {
  std::string blob(kBlobFileBytes + 4096, '\0');
  for (std::size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(first + i * 7);
  return blob;
}

TEST_F(BlobFilesTest, OtherCallsAreServedWhileALargePushIsStoredAndItComesLaterInTheLog) {
  hold_large_pushes();
  const Account stranger = account(2);
  const Account honest = account(1);
  register_account(honest);
  const std::string blob = large_blob('s');

  // A first push registers its account, as a stranger's does.
  auto large = std::async(std::launch::async, [&] { return push(stranger, blob); });
  wait_until_file_written();

  // Served while the large push waits in its store step; it would hold them all if it held the
  // service's lock there.
  const auto honest_push = push(honest, "batch");
  const auto honest_pull = pull(honest, 0);
  const auto stranger_pull = pull(stranger, 0);
  release();
  EXPECT_EQ(status(honest_push), 200) << httplib::to_string(honest_push.error());
  EXPECT_EQ(items(body(honest_pull)), (Items{{1, "[]"}, {2, "batch"}}));
  // Not stored yet: the account it registers is not known until it is.
  EXPECT_EQ(status(stranger_pull), 404);

  const auto stored = large.get();
  ASSERT_EQ(status(stored), 200);
  EXPECT_EQ(body(stored).value("seq", 0), 1);
  EXPECT_EQ(items(body(pull(stranger, 0))), (Items{{1, blob}}));
  EXPECT_EQ(files().size(), 1U);
}

TEST_F(BlobFilesTest, APushRefusedAfterItsFileWasWrittenLeavesNoFile) {
  options().change_quota_bytes = static_cast<std::int64_t>(kBlobFileBytes) * 2;
  hold_large_pushes();
  const Account a = account(1);
  register_account(a);

  auto large = std::async(std::launch::async, [&] { return push(a, large_blob('a')); });
  wait_until_file_written();
  // Takes the space the large push counted on while it waited.
  ASSERT_EQ(status(push(a, std::string(kBlobFileBytes, 'x'))), 200);
  release();

  const auto refused = large.get();
  EXPECT_EQ(status(refused), 507);
  EXPECT_EQ(error_text(refused), "change space full");
  EXPECT_EQ(files(), std::vector<std::string>{});
}

// A clock that, once held, keeps the call that reads it waiting (at most 20 s) until let go: a
// share call reads it with the service's lock held, inside its transaction.
class HeldClock final : public WallClock {
 public:
  std::int64_t now_ms() const override {
    std::unique_lock lock(mutex_);
    if (held_) {
      reading_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, std::chrono::seconds(20), [this] { return !held_; });
    }
    return 1'700'000'000'000;
  }
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Waits up to 20 s for a call to read the held clock; true when one does.
  bool wait_for_reader() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return reading_; });
  }
  void let_go() {
    const std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool held_ = false;
  mutable bool reading_ = false;
};

TEST_F(BlobFilesTest, ALargePushTriesItsChecksOnlyBetweenOtherCalls) {
  HeldClock clock;
  options().clock = &clock;
  // While the push is served, its account's other calls are refused: a sign that it is in.
  options().requests_per_account = 1;
  // The push lasts through every step below, which the race detector on busy cores once made
  // take more than the minute a whole request is given.
  options().request_deadline = std::chrono::minutes(5);
  restart();
  const Account owner = account(1);
  const Account pusher = account(2);
  register_account(owner);
  register_account(pusher);
  const std::string blob = large_blob('t');
  const std::string head =
      head_of("POST /v1/push", pusher, "Content-Length: " + std::to_string(blob.size()) + "\r\n");
  // All of the body but what takes it past the size kept in rows.
  const std::string first = head + blob.substr(0, kBlobFileBytes - 100);
  // An account's place is let go once its answer is out, so a call right after another may find
  // it still taken: the push is in once three pulls in a row are refused while it waits, and a
  // push refused so is sent again.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const auto refused_now = [&](int fd) {
    pollfd answered{fd, POLLIN, 0};
    return ::poll(&answered, 1, 0) == 1;
  };
  int fd = -1;
  for (int refusals = 0; refusals < 3;) {
    if (fd < 0 || refused_now(fd)) {
      if (fd >= 0) ::close(fd);
      fd = brindo::testing::loopback_connect(server().port());
      ASSERT_EQ(::send(fd, first.data(), first.size(), MSG_NOSIGNAL),
                static_cast<ssize_t>(first.size()));
      refusals = 0;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the push was never served";
    refusals = status(pull(pusher, 0)) == 503 ? refusals + 1 : 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_FALSE(refused_now(fd)) << "the push was refused";

  // A share call stops inside its transaction, the service's lock held.
  clock.hold();
  auto created = std::async(std::launch::async, [&] {
    return status(share(owner, "create", Json{{"space", space_id(1)}}));
  });
  ASSERT_TRUE(clock.wait_for_reader());
  // The rest of the body: the push tries its checks before it writes its file, and waits for
  // the share call to end rather than starting a transaction inside that one.
  const std::string rest = blob.substr(kBlobFileBytes - 100);
  ASSERT_EQ(::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rest.size()));
  pollfd answered{fd, POLLIN, 0};
  EXPECT_EQ(::poll(&answered, 1, 500), 0) << "answered while the share call held the lock";
  clock.let_go();
  EXPECT_EQ(created.get(), 200);
  const std::string answer = brindo::testing::read_until_closed(fd);
  ::close(fd);
  EXPECT_EQ(status_line(answer), "HTTP/1.1 200 OK") << answer;
  EXPECT_EQ(status(share(owner, "members", Json{{"space", space_id(1)}})), 200);
  EXPECT_TRUE(items(body(pull(pusher, 1))) == (Items{{2, blob}})) << "the blob as pushed";
}

TEST_F(BlobFilesTest, AStartRemovesFilesNoRowNamesAndKeepsTheOthers) {
  const Account a = account(1);
  const std::string blob = large_blob('k');
  ASSERT_EQ(status(push(a, blob)), 200);
  const auto kept = files();
  ASSERT_EQ(kept.size(), 1U);
  std::ofstream(folder() / "0123456789abcdef0123456789abcdef") << "left by a push never stored";
  std::ofstream(folder() / ".tmp.partial") << "a write cut short";

  restart();
  EXPECT_EQ(files(), kept);
  EXPECT_EQ(items(body(pull(a, 0))), (Items{{1, blob}}));
}

TEST_F(BlobFilesTest, ASecondServerOnTheDatabaseExitsAndTheFirstKeepsTheFileItIsStoring) {
  hold_large_pushes();
  const Account a = account(1);
  const std::string blob = large_blob('t');
  auto large = std::async(std::launch::async, [&] { return push(a, blob); });
  wait_until_file_written();

  // Its start would remove the file no row names yet, which the first server is storing.
  ServerProcess second({"--listen", "127.0.0.1:0", "--db", (dir_ / "sync.db").string()},
                       {.errors = true});
  EXPECT_EQ(second.exit_status(std::chrono::seconds(30)), 1);
  EXPECT_NE(second.errors().find("another sync server is running on the database"),
            std::string::npos)
      << second.errors();
  release();
  ASSERT_EQ(status(large.get()), 200);
  EXPECT_EQ(items(body(pull(a, 0))), (Items{{1, blob}}));
  EXPECT_EQ(files().size(), 1U);
}

TEST_F(BlobFilesTest, TheDatabaseIsFreeForTheNextServerOnceTheFirstHasStopped) {
  const auto second = SyncServer::start(options());
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().full().find("another sync server is running on the database"),
            std::string::npos);
  restart();
  register_account(account(1));
}

// A database put back without its blob files would fail every pull from before the first
// missing one, for good: the start refuses, saying where and what.
TEST_F(BlobFilesTest, AStartRefusesWhenFilesTheRowsNameAreMissing) {
  const Account a = account(1);
  ASSERT_EQ(status(push(a, large_blob('m'))), 200);
  ASSERT_EQ(status(push(a, large_blob('n'))), 200);
  ASSERT_EQ(status(push(a, "a batch")), 200);
  server_.reset();
  const fs::path copy = dir_ / "copy";
  fs::copy(folder(), copy);

  struct Case {
    const char* what;
    std::function<void()> damage;
    std::size_t missing;
  };
  const std::vector<Case> cases{
      {"without its folder", [&] { fs::remove_all(folder()); }, 2},
      {"with one file gone", [&] { fs::remove(folder() / files().front()); }, 1},
      {"with one file cut short",
       [&] { fs::resize_file(folder() / files().back(), kBlobFileBytes); }, 1},
  };
  for (const Case& c : cases) {
    c.damage();
    const auto refused = SyncServer::start(options());
    ASSERT_FALSE(refused) << c.what;
    const std::string text = refused.error().full();
    EXPECT_NE(text.find(std::to_string(c.missing) + " of the 2 blob files"), std::string::npos)
        << c.what << ": " << text;
    EXPECT_NE(text.find(folder().string()), std::string::npos) << c.what << ": " << text;
    // Put back as it was copied, the database serves all it held again.
    fs::remove_all(folder());
    fs::copy(copy, folder());
  }
  start();
  const Items all = items(body(pull(a, 0)));
  ASSERT_EQ(all.size(), 3U);
  EXPECT_EQ(all[0].second, large_blob('m'));
}

// A blob file is checked as it is served: one whose size changed since it was stored, or that
// was swapped for a link (even to the same bytes), is refused with an error, answered and
// logged, never sent as it now is.
TEST_F(BlobFilesTest, AFileChangedOrSwappedForALinkIsRefusedWhenServed) {
  const std::string blob = large_blob('c');
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> change;
  };
  const Case cases[] = {
      {"grown in place", [](const fs::path& file) { std::ofstream(file, std::ios::app) << "x"; }},
      {"cut short in place", [](const fs::path& file) { fs::resize_file(file, kBlobFileBytes); }},
      {"swapped for a link to the same bytes",
       [](const fs::path& file) {
         fs::path copy = file;
         copy += ".copy";
         fs::copy_file(file, copy);
         fs::remove(file);
         fs::create_symlink(copy, file);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Account a = account(++n);
    const auto before = files();
    ASSERT_EQ(status(push(a, blob)), 200);
    std::string stored;
    for (const std::string& name : files())
      if (std::find(before.begin(), before.end(), name) == before.end()) stored = name;
    ASSERT_FALSE(stored.empty());
    c.change(folder() / stored);
    ::testing::internal::CaptureStderr();
    const auto refused = pull(a, 0);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status(refused), 500);
    EXPECT_EQ(error_text(refused), "the sync server could not read or write its storage");
    EXPECT_NE(logged.find(stored), std::string::npos) << logged;
  }
  // A start finds all three missing, the link too.
  server_.reset();
  const auto refused = SyncServer::start(options());
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().full().find("3 of the 3 blob files"), std::string::npos)
      << refused.error().full();
}

// Files gone for good: their rows go, and a reader that may have read past the first of them
// learns that the log is whole only up to there, so that it reads again and sends again what it
// holds; the pulls go on.
TEST_F(BlobFilesTest, ForgettingMissingFilesTellsReadersWhereTheLogIsWholeUpTo) {
  const Account a = account(1);
  register_account(a);
  ASSERT_EQ(status(push(a, large_blob('m'))), 200);
  ASSERT_EQ(status(push(a, large_blob('n'))), 200);
  ASSERT_EQ(status(push(a, "a batch")), 200);
  const std::string read_under = pull(a, 0)->get_header_value("X-Log-Id");
  server_.reset();
  {
    auto db = ASSERT_VALUE(ServerDb::open(dir_ / "sync.db"));
    const auto named = ASSERT_VALUE(db->blob_files());
    ASSERT_EQ(named.size(), 2U);
    fs::remove(folder() / named[1].file);  // seq 3's
  }
  ASSERT_FALSE(SyncServer::start(options()));

  options().forget_missing_blobs = true;
  start();
  EXPECT_EQ(items(body(pull(a, 0))), (Items{{1, "[]"}, {2, large_blob('m')}, {4, "a batch"}}));
  auto h = headers(a);
  h.emplace("X-Log-Id", read_under);
  h.emplace("X-Log-From", "0");
  const auto told = client().Get("/v1/pull?after=4", h);
  ASSERT_EQ(status(told), 200);
  EXPECT_EQ(told->get_header_value("X-Log-Since"), "2");
  // New blobs follow the last seq given, never one given before.
  const auto next = push(a, "again");
  EXPECT_EQ(body(next).value("seq", 0), 5);

  options().forget_missing_blobs = false;
  restart();
  EXPECT_EQ(items(body(pull(a, 0))).size(), 4U);
}

}  // namespace
}  // namespace brindo::sync_server::testing
