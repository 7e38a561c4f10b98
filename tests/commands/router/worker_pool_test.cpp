/*
 * Sends a one-thread pool two units that throw and then one that keeps a promise, and reads what
 * was reported from the captured standard error.
 */
#include "commands/worker_pool.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>

namespace brindo {
namespace {

TEST(WorkerPoolTest, AThrowingUnitIsReportedAndThePoolKeepsServing) {
  ::testing::internal::CaptureStderr();
  std::promise<int> after;
  {
    WorkerPool pool(1);
    pool.spawn([] {
      try {
        throw std::runtime_error("disk went away");
      } catch (...) {
        std::throw_with_nested(std::runtime_error("reply callback failed"));
      }
    });
    pool.spawn([] { throw 42; });
    pool.spawn([&after] { after.set_value(7); });
    // get() blocks until the last unit has run, so a worker lost to either throw would hang here.
    EXPECT_EQ(after.get_future().get(), 7);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("reply callback failed"), std::string::npos) << err;
  EXPECT_NE(err.find("caused by: disk went away"), std::string::npos) << err;
  EXPECT_NE(err.find("an unknown exception"), std::string::npos) << err;
}

}  // namespace
}  // namespace brindo
