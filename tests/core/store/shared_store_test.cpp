// The shared store: one lock for every thread, the holder record, poisoning for good.

#include "core/store/shared_store.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include "support/temp_store.h"

namespace brindo {
namespace {

class SharedStoreTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so temp_ must stay above shared_: its store is moved
  // out here.
  SharedStoreTest() : shared_(std::move(temp_.store())) {}

  testing::TempStore temp_;
  SharedStore shared_;
};

TEST_F(SharedStoreTest, RecordsTheHolderUnlessPoisoned) {
  EXPECT_EQ(shared_.holder().get(), "");
  { StoreGuard guard = shared_.lock(holder_label::kSync); }
  { StoreGuard guard = shared_.lock(); }  // no label: the last holder stays named
  EXPECT_EQ(shared_.holder().get(), "sync");

  // Locking a poisoned store still hands out a guard, but the label is not recorded, so the holder
  // stays the one from before the poisoning.
  shared_.poison();
  StoreGuard guard = shared_.lock(holder_label::kCommand);
  EXPECT_TRUE(guard.poisoned());
  EXPECT_EQ(shared_.holder().get(), "sync");
}

TEST_F(SharedStoreTest, AnExceptionLeavingAHoldPoisonsForGood) {
  try {
    StoreGuard guard = shared_.lock();
    throw std::runtime_error("broke off");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(shared_.poisoned());
  // Taking the lock again does not clear the mark.
  EXPECT_TRUE(shared_.lock().poisoned());
}

TEST_F(SharedStoreTest, AGuardMovedOutOfAFunctionKeepsTheLockAndPoisonsOnlyOnAnException) {
  auto take = [this] {
    // The local guard may be moved from on return; its end must neither release the lock nor
    // poison the store.
    StoreGuard guard = shared_.lock();
    return guard;
  };
  {
    StoreGuard held = take();
    EXPECT_FALSE(held.poisoned());
    EXPECT_EQ(held->device_id.size(), 8U);
  }
  EXPECT_FALSE(shared_.poisoned());
}

TEST_F(SharedStoreTest, ThreadsTakeTheStoreOneAtATime) {
  int inside = 0;
  int most_inside = 0;
  int passes = 0;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        StoreGuard guard = shared_.lock(holder_label::kCommand);
        // These counters are plain ints guarded by the lock alone; two threads inside at once
        // could push the count to 2.
        most_inside = std::max(most_inside, ++inside);
        ++passes;
        --inside;
      }
    });
  }
  // Destroying a jthread joins it, so the counters are final below: 4 threads times 50 passes
  // gives 200.
  threads.clear();
  EXPECT_EQ(most_inside, 1);
  EXPECT_EQ(passes, 200);
}

}  // namespace
}  // namespace brindo
