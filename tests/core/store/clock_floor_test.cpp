#include "core/store/clock_floor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/store/txn.h"
#include "support/result_asserts.h"
#include "support/temp_dir.h"
#include "support/temp_store.h"

namespace brindo {
namespace {

using testing::TempDir;
using testing::TempStore;

// A database put back from a copy made before its clock moved on ticks past what it had sent.
TEST(ClockFloorTest, ACopyPutBackTicksPastTheClockKeptBeforeChangesLeft) {
  TempDir dir;
  const std::string db = (dir.path() / "brindo.db").string();
  const std::string copy = (dir.path() / "copy.db").string();
  std::string sent;
  {
    auto store = ASSERT_VALUE(open_store(db));
    ASSERT_OK(vacuum_into(store.conn, copy));
    // A merge with a device far ahead, then a change stamped there and kept as sent.
    merge_clock(store.clock, Hlc{9000000000000, 3});
    sent = tick_clock_now(store);
    ASSERT_OK(meta_set(store, "hlc", clock_meta_text(store.clock)));
    ASSERT_OK(keep_clock_floor(store));
  }
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db + suffix);
  std::filesystem::copy_file(copy, db);

  auto put_back = ASSERT_VALUE(open_store(db));
  const std::string next = tick_clock_now(put_back);
  EXPECT_GT(next, sent);
}

TEST(ClockFloorTest, KeepsTheLaterOfTheFloorAndTheCommittedClock) {
  TempStore store;
  ASSERT_OK(meta_set(*store, "hlc", "5000000000000-00002"));
  ASSERT_OK(keep_clock_floor(*store));
  const std::filesystem::path floor = store.path() + ".clock";
  ASSERT_TRUE(std::filesystem::exists(floor));

  // An older clock in this process never lowers the floor.
  store->clock = Hlc{1000, 0};
  ASSERT_OK(meta_set(*store, "hlc", "0000000001000-00000"));
  ASSERT_OK(keep_clock_floor(*store));
  store->clock = Hlc{};
  merge_clock_floor(*store);
  EXPECT_EQ(store->clock, (Hlc{5000000000000, 2}));
}

TEST(ClockFloorTest, AnUnreadableFloorLeavesTheClockAsItIs) {
  TempStore store;
  {
    std::ofstream out(store.path() + ".clock");
    out << "not a clock";
  }
  store->clock = Hlc{7000, 1};
  merge_clock_floor(*store);
  EXPECT_EQ(store->clock, (Hlc{7000, 1}));
}

}  // namespace
}  // namespace brindo
