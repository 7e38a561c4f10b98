/*
 * Checks the fake clock that other shell tests rely on: advancing it wakes threads at their
 * deadlines, and a signal wakes a waiter without time passing.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "shell/support/fake_shell_clock.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;

TEST(FakeShellClock, StepsThroughEveryDeadlineInOrder) {
  FakeShellClock clock(0);
  std::atomic<int> ticks{0};
  clock.threads().start({"test"}, [&](const std::stop_token&) {
    while (!clock.stopping()) {
      clock.sleep_for(3s);
      // The stop can end a sleep too, and that must not count as a tick.
      if (!clock.stopping()) ++ticks;
    }
  });
  clock.advance(10s);
  // Wakes fall at 3, 6 and 9 s; the next, at 12 s, lies beyond the advance.
  EXPECT_EQ(ticks.load(), 3);
  EXPECT_EQ(clock.now_ms(), 10'000);
  clock.stop();
}

TEST(FakeShellClock, SignalWakesAWaiterBeforeItsDeadline) {
  FakeShellClock clock(0);
  auto signal = clock.make_signal();
  std::atomic<int> woken{0};
  std::atomic<int> timed_out{0};
  clock.threads().start({"test"}, [&](const std::stop_token&) {
    while (!clock.stopping()) {
      if (signal->wait_until(clock.now() + 15s)) {
        ++woken;
      } else if (!clock.stopping()) {
        ++timed_out;
      }
    }
  });
  clock.settle();
  signal->post();
  signal->post();
  clock.settle();
  // Two posts in a row give two wakes; they are not merged.
  EXPECT_EQ(woken.load(), 2);
  clock.advance(31s);
  EXPECT_EQ(timed_out.load(), 2);
  clock.stop();
}

}  // namespace
}  // namespace brindo::testing
