// A disk that fills up: pushes are refused with 507 before the last of it is taken, every other
// call goes on, and a server stopped on a full disk starts again.

#include <signal.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "server_fixture.h"
#include "server_process.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kFloor = std::int64_t{1} << 20;

// The account of the tests that run the program.
const httplib::Headers who = {{"X-Account", std::string(32, 'a')},
                              {"X-Device", "dev00001"},
                              {"Authorization", "Bearer " + std::string(64, 'b')}};

class DiskSpaceTest : public ServerTest {
 protected:
  void SetUp() override {
    options().min_free_bytes = kFloor;
    options().free_disk_bytes = [this](const fs::path&) { return free_bytes_.load(); };
    start();
  }

  std::atomic<std::int64_t> free_bytes_{std::int64_t{1} << 40};
};

TEST_F(DiskSpaceTest, BelowItsFloorPushesAreRefusedWith507AndEveryOtherCallGoesOn) {
  const Account owner = account(1);
  const Account member = account(2);
  register_account(owner);
  register_account(member);
  const std::string space = create_space(owner, 1);

  // Room for 100 bytes above the floor.
  free_bytes_ = kFloor + 100;
  EXPECT_EQ(status(push(owner, std::string(98, 'a'))), 200);
  EXPECT_EQ(status(push(account(3), "[]")), 200);
  struct Case {
    const char* what;
    httplib::Result answer;
    const char* text;
  };
  const std::string large(kBlobFileBytes + 1, 'l');
  const Case cases[] = {
      {"a batch", push(owner, std::string(101, 'b')), "the sync server's disk is full"},
      {"a file", push(owner, std::string(101, 'f'), "", true), "attachment space full"},
      {"a large file", push(owner, large, "", true), "attachment space full"},
      {"a file to a space", push(owner, std::string(101, 'f'), space, true),
       "attachment space full"},
      {"a batch to a space", push(owner, std::string(101, 'b'), space),
       "the sync server's disk is full"},
      {"a registration", push(account(4), std::string(101, 'r')), "the sync server's disk is full"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(status(c.answer), 507) << c.what;
    EXPECT_EQ(error_text(c.answer), c.text) << c.what;
  }
  EXPECT_TRUE(fs::is_empty(dir_ / "sync.db-blobs")) << "a refused large push wrote its file";

  // The calls that write a row or none are what the floor keeps room for.
  free_bytes_ = 0;
  EXPECT_EQ(items(body(pull(owner, 0))), (Items{{1, "[]"}, {2, std::string(98, 'a')}}));
  EXPECT_EQ(body(get(owner, "/v1/wait?after=0")), (Json{{"changed", true}}));
  const std::string token = invite(owner, space);
  EXPECT_EQ(status(share(member, "join", Json{{"token", token}})), 200);
  EXPECT_EQ(status(pull(member, 0, space)), 200);
  EXPECT_EQ(status(share(member, "create", Json{{"space", space_id(2)}})), 200);

  free_bytes_ = kFloor + 101;
  EXPECT_EQ(status(push(owner, std::string(101, 'b'))), 200);
}

TEST_F(DiskSpaceTest, APushWhoseWriteFailsAsTheDiskFillsIsRefusedWith507) {
  const Account a = account(1);
  register_account(a);
  // The disk fills between the push's first look and its write, which fails.
  std::atomic<int> looks{0};
  options().free_disk_bytes = [&](const fs::path&) -> std::int64_t {
    return looks++ < 2 ? std::int64_t{1} << 40 : 0;
  };
  restart();
  fs::remove_all(dir_ / "sync.db-blobs");
  const auto refused = push(a, std::string(kBlobFileBytes + 1, 'f'), "", true);
  EXPECT_EQ(status(refused), 507);
  EXPECT_EQ(error_text(refused), "attachment space full");
}

// The start's write (the row of its opening) fails on a full disk; the server serves what it
// holds all the same. Files may not grow past 36 KiB here (RLIMIT_FSIZE): SQLite's shared
// memory file (32 KiB, which a start truncates and grows again within the blocks it gave back)
// fits, the write-ahead log, where every write goes, is already larger. The process was killed,
// as a full disk's server may be, so the log was not checkpointed away.
TEST(DiskSpaceProcessTest, AServerKilledOnAFullDiskStartsAgainAndServesWhatItHolds) {
  brindo::testing::TempDir dir;
  const std::string db = (dir / "sync.db").string();
  const std::string large(kBlobFileBytes + 3, 'L');
  const auto serving = [](ServerProcess& server) {
    const std::string port = server.first_line();
    EXPECT_FALSE(port.empty()) << "the server did not start";
    httplib::Client client("127.0.0.1", port.empty() ? 1 : std::stoi(port));
    client.set_read_timeout(std::chrono::seconds(20));
    return client;
  };
  const auto pulled = [&](httplib::Client& client) {
    const auto r = client.Get("/v1/pull?after=0", who);
    if (!r || r->status != 200) return std::size_t{0};
    const auto page = parse_json(r->body);
    return page ? page->size() : 0;
  };
  {
    ServerProcess first({"--listen", "127.0.0.1:0", "--db", db});
    auto client = serving(first);
    ASSERT_EQ(reply_status(client.Post("/v1/push", who, "batch", "application/octet-stream")), 200);
    ASSERT_EQ(reply_status(client.Post("/v1/push", who, large, "application/octet-stream")), 200);
    EXPECT_EQ(first.stop(SIGKILL), -1);
  }
  ASSERT_GT(fs::file_size(db + "-wal"), 72U * 512);
  {
    ServerProcess full({"--listen", "127.0.0.1:0", "--db", db},
                       {.shell = "trap '' XFSZ; ulimit -f 72", .errors = true});
    auto client = serving(full);
    EXPECT_EQ(pulled(client), 2U);
    const auto refused = client.Post("/v1/push", who, "more", "application/octet-stream");
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->status, 200);
    EXPECT_EQ(pulled(client), 2U);
    EXPECT_EQ(full.stop(SIGTERM), 0);
  }
  ServerProcess again({"--listen", "127.0.0.1:0", "--db", db});
  auto client = serving(again);
  const auto stored = client.Post("/v1/push", who, "more", "application/octet-stream");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->body, R"({"seq":3})");
  EXPECT_EQ(pulled(client), 3U);
}

// Stopped cleanly, the server left no shared-memory file, which SQLite makes at the start: on a
// disk where no file may grow at all it cannot, and the database is opened held alone instead.
TEST(DiskSpaceProcessTest, AServerStoppedCleanlyStartsOnADiskWhereNoFileMayGrow) {
  brindo::testing::TempDir dir;
  const std::string db = (dir / "sync.db").string();
  for (const bool full : {false, true}) {
    ServerProcess server({"--listen", "127.0.0.1:0", "--db", db},
                         {.shell = full ? "trap '' XFSZ; ulimit -f 0" : "", .errors = true});
    const std::string port = server.first_line();
    ASSERT_FALSE(port.empty()) << "the server did not start: " << server.errors();
    httplib::Client client("127.0.0.1", std::stoi(port));
    client.set_read_timeout(std::chrono::seconds(20));
    if (!full) {
      ASSERT_EQ(reply_status(client.Post("/v1/push", who, "batch", "application/octet-stream")),
                200);
    }
    const auto pulled = client.Get("/v1/pull?after=0", who);
    ASSERT_TRUE(pulled);
    EXPECT_EQ(pulled->body, R"([{"seq":1,"device":"dev00001","blob":"YmF0Y2g="}])");
    EXPECT_EQ(server.stop(SIGTERM), 0);
    if (!full) {
      ASSERT_FALSE(fs::exists(db + "-shm"));
    }
  }
}

}  // namespace
}  // namespace brindo::sync_server::testing
