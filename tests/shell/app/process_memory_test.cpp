/*
 * Runs IdleTrim on a fake clock and counts its trims: one follows each quiet spell after activity,
 * and none comes without activity.
 */
#include "shell/process_memory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "shell/support/fake_shell_clock.h"

namespace brindo::testing {
namespace {

using namespace std::chrono_literals;

TEST(IdleTrim, TrimsOnceASecondAfterTheLastCommandAndNeverWithoutCommands) {
  FakeShellClock clock(0);
  std::atomic<int> trims{0};
  IdleTrim trim(clock, [&] { ++trims; });
  clock.threads().start({"test"}, [&](const std::stop_token&) { trim.run(); });

  clock.advance(1h);
  EXPECT_EQ(trims.load(), 0);

  // A burst of commands: each one starts the quiet second again.
  for (int i = 0; i < 3; ++i) {
    trim.note_activity();
    // Lets the thread take in the note before time moves.
    clock.settle();
    clock.advance(800ms);
    EXPECT_EQ(trims.load(), 0) << i;
  }
  // The last note is now 800 + 300 = 1100 ms old, past the quiet second.
  clock.advance(300ms);
  EXPECT_EQ(trims.load(), 1);
  clock.advance(1h);
  EXPECT_EQ(trims.load(), 1);

  trim.note_activity();
  clock.settle();
  clock.advance(1100ms);
  EXPECT_EQ(trims.load(), 2);
  clock.stop();
}

}  // namespace
}  // namespace brindo::testing
