#include "desktop/main_thread.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "support/result_asserts.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

// The default context's loop, turned by hand on the test's (main) thread.
class MainThreadTest : public ::testing::Test {
 protected:
  // A call from another thread; its work counts its runs.
  std::future<Status> call_from_elsewhere() {
    return std::async(std::launch::async, [this] {
      return main.call([this]() -> Status {
        ++runs;
        return {};
      });
    });
  }

  // Waits until the other thread's call has handed its work to the loop.
  static void wait_for_posted_work() {
    while (!g_main_context_pending(nullptr)) std::this_thread::sleep_for(1ms);
  }

  MainThread main;
  std::atomic<int> runs{0};
};

TEST_F(MainThreadTest, ACallRunsItsWorkOnTheTurningLoop) {
  main.set_running(true);
  auto status = call_from_elsewhere();
  while (status.wait_for(0s) != std::future_status::ready) g_main_context_iteration(nullptr, FALSE);
  ASSERT_OK(status.get());
  EXPECT_EQ(runs, 1);
}

TEST_F(MainThreadTest, ACallWaitingWhenTheLoopEndsFailsAndItsWorkNeverRuns) {
  main.set_running(true);
  auto status = call_from_elsewhere();
  wait_for_posted_work();
  main.set_running(false);
  ASSERT_EQ(status.wait_for(30s), std::future_status::ready);
  Status ended = status.get();
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().full(), "the desktop's event loop has ended");
  // A later turn of the loop finds the work already answered.
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(runs, 0);
}

TEST_F(MainThreadTest, ACallWhileTheLoopIsNotTurningFailsAtOnce) {
  Status before = call_from_elsewhere().get();
  ASSERT_FALSE(before);
  EXPECT_EQ(before.error().full(), "the desktop's event loop is not running");
  main.set_running(true);
  main.set_running(false);
  EXPECT_FALSE(call_from_elsewhere().get());
  EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace brindo
