// The program's own clock: the stop of the thread group it follows ends every wait at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "core/base/thread_group.h"
#include "shell/shell_clock.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

TEST(SystemShellClock, TheGroupsStopEndsEveryWaitOfItsThreads) {
  ThreadGroup threads;
  SystemShellClock clock(threads.stop_token());
  auto signal = clock.make_signal();
  std::atomic<int> ended{0};
  threads.start({"sleeper"}, [&](const std::stop_token&) {
    clock.sleep_for(24h);
    ++ended;
  });
  threads.start({"signal waiter"}, [&](const std::stop_token&) {
    while (!clock.stopping()) (void)signal->wait_until(clock.now() + 24h);
    ++ended;
  });
  EXPECT_TRUE(threads.stop(60s).empty());
  EXPECT_EQ(ended, 2);
  EXPECT_TRUE(clock.stopping());
  // Waits begun after the stop return at once, a signal's with nothing to take.
  clock.sleep_for(24h);
  EXPECT_FALSE(signal->wait_until(clock.now() + 24h));
  signal->post();
  EXPECT_TRUE(signal->wait_until(clock.now() + 24h));
}

// A clock made after its group stopped never waits.
TEST(SystemShellClock, AClockMadeAfterTheStopIsStoppedAlready) {
  ThreadGroup threads;
  EXPECT_TRUE(threads.stop(0ms).empty());
  SystemShellClock clock(threads.stop_token());
  EXPECT_TRUE(clock.stopping());
  clock.sleep_for(24h);
}

}  // namespace
}  // namespace brindo
