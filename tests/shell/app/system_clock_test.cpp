// The program's own clock: stopping it ends every wait at once and waits, within a bound, for
// the threads it started.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "shell/shell_clock.h"

namespace brindo {
namespace {

using namespace std::chrono_literals;

TEST(SystemShellClock, StopEndsEveryWaitAndWaitsForTheThreads) {
  SystemShellClock clock;
  auto signal = clock.make_signal();
  std::atomic<int> ended{0};
  clock.spawn([&] {
    clock.sleep_for(24h);
    ++ended;
  });
  clock.spawn([&] {
    while (!clock.stopping()) (void)signal->wait_until(clock.now() + 24h);
    ++ended;
  });
  EXPECT_EQ(clock.stop(60s), 0u);
  EXPECT_EQ(ended, 2);
  EXPECT_TRUE(clock.stopping());
  // Waits begun after the stop return at once, a signal's with nothing to take.
  clock.sleep_for(24h);
  EXPECT_FALSE(signal->wait_until(clock.now() + 24h));
  signal->post();
  EXPECT_TRUE(signal->wait_until(clock.now() + 24h));
}

TEST(SystemShellClock, AThreadHeldOutsideTheClockIsCountedAndLeft) {
  SystemShellClock clock;
  std::promise<void> release;
  clock.spawn([held = release.get_future().share()] { held.wait(); });
  EXPECT_EQ(clock.stop(10ms), 1u);
  release.set_value();
  EXPECT_EQ(clock.stop(60s), 0u);
}

}  // namespace
}  // namespace brindo
