// Accounts the server has known for less than a day (strangers, as far as it can tell) share a
// bounded part of the disk and never take it within that part of its floor, so an account made
// a day or more before goes on pushing while they push; and one address makes a few accounts
// an hour at most.

#include <atomic>
#include <filesystem>
#include <string>

#include "server_fixture.h"
#include "support/loopback_client.h"
#include "sync_server/blob_files.h"

namespace brindo::sync_server::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kMiB = std::int64_t{1} << 20;

class NewAccountsTest : public ServerTest {
 protected:
  // The bytes of every file under the test's folder: what the server has written.
  std::int64_t used() const {
    std::int64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir_.path(), ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_regular_file(ec)) total += static_cast<std::int64_t>(it->file_size(ec));
    return total;
  }
  // A disk of `capacity` bytes holding what the server wrote.
  void start_on_disk(std::int64_t capacity) {
    capacity_ = capacity;
    options().free_disk_bytes = [this](const fs::path&) { return capacity_.load() - used(); };
    restart();
  }

  std::atomic<std::int64_t> capacity_{0};
};

TEST_F(NewAccountsTest, StrangersAloneNeverReachTheFloorAndOldAccountsKeepPushing) {
  options().min_free_bytes = kMiB;
  options().new_account_bytes = 4 * kMiB;
  struct Case {
    const char* what;
    std::int64_t capacity;
  };
  // Their part runs out first on a large disk, the room above the floor on a small one.
  const Case cases[] = {{"a large disk", 256 * kMiB}, {"a small disk", 8 * kMiB}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_.path() / "sync.db-blobs");
    for (const char* suffix : {"", "-wal", "-shm"})
      fs::remove(dir_ / ("sync.db" + std::string(suffix)));
    start_on_disk(c.capacity);
    const Account old = account(++n);
    register_account(old);
    clock_.advance(kNewAccountMs);

    // Three made-up accounts push files until they are refused.
    const std::string file(kBlobFileBytes + 1, 'f');
    std::int64_t taken = 0;
    for (int i = 0; i < 3; ++i) {
      const Account stranger = account(100 * n + i);
      for (int tries = 0; tries < 64; ++tries) {
        const auto r = push(stranger, file, "", true);
        if (status(r) != 200) {
          EXPECT_EQ(status(r), 507);
          EXPECT_EQ(error_text(r), "attachment space full");
          break;
        }
        taken += static_cast<std::int64_t>(file.size());
      }
      const auto batch = push(stranger, std::string(kMiB, 'b'));
      EXPECT_EQ(status(batch), 507) << "stranger " << i;
      EXPECT_EQ(error_text(batch),
                "the sync server's space for new accounts is full; try again in a day");
    }
    EXPECT_LE(taken, 4 * kMiB);
    EXPECT_GE(c.capacity - used(), kMiB + 4 * kMiB - 2 * static_cast<std::int64_t>(file.size()));

    // The old account is served: a batch, and a file as large as theirs.
    EXPECT_EQ(status(push(old, std::string(300, 'o'))), 200);
    EXPECT_EQ(status(push(old, file, "", true)), 200);
    // A day on, they are old accounts too, within their quotas and the disk's floor.
    clock_.advance(kNewAccountMs);
    EXPECT_EQ(status(push(account(100 * n), std::string(300, 'l'))), 200);
  }
}

std::string registration(const Account& a) {
  return head_of("POST /v1/push", a, "Content-Length: 2\r\n") + "[]";
}

TEST_F(NewAccountsTest, OneAddressMakesAFewAccountsAnHour) {
  options().accounts_per_address = 3;
  restart();
  const int port = server().port();
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(status_line(
                  brindo::testing::loopback_exchange(port, registration(account(i)), "127.0.0.2")),
              "HTTP/1.1 200 OK");
  const std::string refused =
      brindo::testing::loopback_exchange(port, registration(account(4)), "127.0.0.2");
  EXPECT_EQ(status_line(refused), "HTTP/1.1 429 Too Many Requests");
  EXPECT_NE(refused.find("too many new accounts from this address"), std::string::npos);
  EXPECT_EQ(status(pull(account(4), 0)), 404) << "the refused account was made";
  // Its known accounts go on; another address makes accounts of its own.
  EXPECT_EQ(status(push(account(1), "news")), 200);
  EXPECT_EQ(
      status_line(brindo::testing::loopback_exchange(port, registration(account(5)), "127.0.0.3")),
      "HTTP/1.1 200 OK");
  // An hour on, the first address may again.
  clock_.advance(3600 * 1000);
  EXPECT_EQ(
      status_line(brindo::testing::loopback_exchange(port, registration(account(4)), "127.0.0.2")),
      "HTTP/1.1 200 OK");
}

}  // namespace
}  // namespace brindo::sync_server::testing
