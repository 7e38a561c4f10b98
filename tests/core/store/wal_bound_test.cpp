// The write-ahead log kept to its bound while one connection writes without pause: started over
// from the start of its file, which is cut back only past twice the bound.

#include "core/store/wal_bound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/store/store.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempStore;

constexpr std::int64_t kBound = std::int64_t{1} << 20;
// One write: a 64 KiB value under a new key, so the database itself grows too.
const std::string kValue(64 << 10, 'x');
// One commit adds the value's pages and the pages of the table and its index that it touches.
constexpr std::int64_t kOneCommit = 160 << 10;

void write_values(Store& store, int from, int count) {
  for (int i = from; i < from + count; ++i)
    ASSERT_OK(meta_set(store, "value " + std::to_string(i), kValue));
}

// The value under `key` in the database file alone, without its log. The bound's thread may
// still be copying into the file, which a read without locks can catch halfway: read again
// then, for at most 10 s.
std::optional<std::string> value_in_main_file(const std::string& path, const std::string& key) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    auto conn =
        Connection::open("file:" + path + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (conn) {
      auto value =
          conn->query_optional_value<std::string>("SELECT value FROM meta WHERE key = ?1", {key});
      if (value && *value) return *value;
    }
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::uint32_t big_endian_32(const unsigned char* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

// How many times the log beside `path` has started over: the checkpoint sequence number of its
// header (a big-endian 32-bit number at byte 12).
std::uint32_t log_starts(const std::string& path) {
  std::ifstream wal(path + "-wal", std::ios::binary);
  std::array<unsigned char, 16> header{};
  if (!wal.read(reinterpret_cast<char*>(header.data()), header.size())) return 0;
  return big_endian_32(&header[12]);
}

// The log beside `path` between two commits of its one writer: how many times it has started
// over, and the frames it holds now. Those are the frames after its 32-byte header that carry
// the header's two salts (bytes 16-23; bytes 8-15 of a frame's 24-byte header); the frames of
// earlier rounds further on in the file carry others, so the count is found by halving.
struct LogNow {
  std::uint32_t starts = 0;
  std::int64_t frames = 0;
};
LogNow log_now(const std::string& path) {
  const int fd = ::open((path + "-wal").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  std::array<unsigned char, 32> header{};
  LogNow now;
  struct stat file {};
  if (::pread(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
      ::fstat(fd, &file) == 0) {
    now.starts = big_endian_32(&header[12]);
    const std::int64_t frame = std::int64_t{big_endian_32(&header[8])} + 24;
    const auto carries_the_salts = [&](std::int64_t index) {
      std::array<unsigned char, 24> head{};
      return ::pread(fd, head.data(), head.size(), 32 + index * frame) ==
                 static_cast<ssize_t>(head.size()) &&
             std::equal(&head[8], &head[16], &header[16]);
    };
    std::int64_t low = 0;  // the frames known to carry them
    std::int64_t high = (file.st_size - 32) / frame;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (carries_the_salts(middle)) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    now.frames = low;
  }
  ::close(fd);
  return now;
}

// Waits until the log beside `store` is below `size` (the bound's thread cuts it beside the
// writes), at most 10 s; its size then.
std::int64_t wal_size_once_below(const TempStore& store, std::int64_t size) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (wal_file_size(store.path()) >= size && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return wal_file_size(store.path());
}

TEST(WalBoundTest, ALogPastTheBoundIsWrittenBackAndStartedOver) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  ASSERT_OK(bound_wal(store->conn, kBound));
  std::int64_t largest = 0;
  std::int64_t smallest_past_the_bound = std::numeric_limits<std::int64_t>::max();
  for (int i = 0; i < 64; ++i) {  // 4 MiB of values
    write_values(*store, i, 1);
    const std::int64_t size = wal_file_size(store.path());
    largest = std::max(largest, size);
    if (largest > kBound) smallest_past_the_bound = std::min(smallest_past_the_bound, size);
  }
  // The commits go on while the bound's thread copies the log; past twice the bound they wait.
  EXPECT_LE(largest, 2 * kBound + kOneCommit);
  EXPECT_GE(log_starts(store.path()), 1U);
  // Its file is written again from the start rather than cut, which the commit that starts the
  // log over would wait for.
  EXPECT_GE(smallest_past_the_bound, kBound);
  // What the log held before its last start over is in the database file.
  EXPECT_EQ(value_in_main_file(store.path(), "value 0"), kValue);
}

// Small commits one after another without pause, as a sync run applying a long page: the
// bound's thread copies the log beside them, pass after pass, and once its passes find little
// new a commit copies the rest, so the log starts over again and again, in most of its rounds
// long before twice its bound, where the commits would wait for the thread. Left to that wait
// alone, every round reaches it.
TEST(WalBoundTest, TheThreadKeepsTheBoundBesideCommitsThatNeverPause) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  constexpr std::int64_t kLargerBound = std::int64_t{8} << 20;
  ASSERT_OK(bound_wal(store->conn, kLargerBound));
  const auto page = ASSERT_VALUE(store->conn.query_value<std::int64_t>("PRAGMA page_size"));
  const std::int64_t twice_the_bound = 2 * wal_bound_of(store->conn) / (page + 24);
  const std::string small(200, 's');
  std::vector<std::int64_t> rounds;  // the frames each round of the log reached, but the last
  LogNow last;
  for (int i = 0; i < 12000; ++i) {
    ASSERT_OK(meta_set(*store, "small " + std::to_string(i % 500), small + std::to_string(i)));
    const LogNow now = log_now(store.path());
    if (now.starts != last.starts && last.frames > 0) rounds.push_back(last.frames);
    last = now;
  }
  ASSERT_GE(rounds.size(), 2U);
  // A round may still reach it when every core is busy and the thread waits for its turn.
  const auto waited =
      std::ranges::count_if(rounds, [&](std::int64_t frames) { return frames >= twice_the_bound; });
  EXPECT_LT(2 * static_cast<std::size_t>(waited), rounds.size())
      << "the commits waited for the thread in " << waited << " rounds of " << rounds.size()
      << " (twice the bound: " << twice_the_bound << " frames; the last round reached "
      << rounds.back() << ")";
}

TEST(WalBoundTest, WithoutTheBoundTheLogOnlyGrows) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  write_values(*store, 0, 64);
  EXPECT_GT(wal_file_size(store.path()), 4 * kBound);
}

// A reader of another connection keeps the log from starting over and the writes go on; once
// the reader is done the log starts over, its file, now past twice the bound, cut back to that.
TEST(WalBoundTest, AReaderDelaysTheStartOverUntilItEnds) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  ASSERT_OK(bound_wal(store->conn, kBound));
  write_values(*store, 0, 1);
  auto reader = ASSERT_VALUE(open_store_reader(store.path()));
  ASSERT_OK(reader.execute_batch("BEGIN; SELECT COUNT(*) FROM meta;"));
  write_values(*store, 1, 32);  // 2 MiB
  EXPECT_GT(wal_file_size(store.path()), kBound + kOneCommit);
  ASSERT_OK(reader.execute_batch("COMMIT;"));
  write_values(*store, 33, 8);  // past the next try
  EXPECT_LE(wal_size_once_below(store, 2 * kBound + 1), 2 * kBound);
  EXPECT_EQ(value_in_main_file(store.path(), "value 32"), kValue);
  // The store's own busy timeout is left as it is.
  EXPECT_EQ(store->conn.query_value<std::int64_t>("PRAGMA busy_timeout").value(), 15000);
}

// The store's own connection keeps its log to 64 MiB; when the bound cannot be had (a database
// without a file of its own, which the bound's thread cannot open again), SQLite's own
// checkpoints are back on instead of none at all.
TEST(WalBoundTest, TheStoresBoundOrElseSqlitesOwnCheckpoints) {
  TempStore store;
  ASSERT_OK(disable_autocheckpoint(*store));
  EXPECT_GT(wal_bound_of(store->conn), kWalBoundBytes - (64 << 10));
  EXPECT_LE(wal_bound_of(store->conn), kWalBoundBytes);
  EXPECT_EQ(store->conn.query_value<std::int64_t>("PRAGMA wal_autocheckpoint").value(), 0);

  auto no_file = Connection::open("", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(no_file);
  auto unbound = ASSERT_VALUE(init_store(std::move(*no_file)));
  EXPECT_FALSE(disable_autocheckpoint(unbound));
  EXPECT_EQ(wal_bound_of(unbound.conn), 0);
  EXPECT_EQ(unbound.conn.query_value<std::int64_t>("PRAGMA wal_autocheckpoint").value(), 1000);
}

// On a connection without the bound, a log that starts over of itself (its frames all written
// back, no reader) is cut back to the size kept at its next commit.
TEST(WalBoundTest, AnUnboundLogThatStartsOverIsCutBackToTheSizeKept) {
  TempStore store;
  ASSERT_OK(store->conn.execute_batch("PRAGMA wal_autocheckpoint = 0;"));
  write_values(*store, 0, 96);  // 6 MiB
  ASSERT_GT(wal_file_size(store.path()), kWalKeptBytes);
  ASSERT_OK(checkpoint_wal(store.path()));
  write_values(*store, 96, 1);
  EXPECT_LE(wal_file_size(store.path()), kWalKeptBytes);
}

}  // namespace
}  // namespace brindo
