// How long the running program holds its answer to a later start.

#include "desktop/held_starts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <tuple>

namespace brindo {
namespace {

using std::chrono::milliseconds;

TEST(HeldStarts, AStartIsHeldForAsLongAsItTookToComeWithinBounds) {
  constexpr std::int64_t kNow = 5'000'000'000;
  // Start times are in microseconds and holds in milliseconds: 2,500,000 us gives 2500 ms, while
  // 200 ms is raised to 1000 and 60 s is cut to 10000. A zero or future start time gets the least
  // hold.
  const std::tuple<std::int64_t, milliseconds, const char*> cases[] = {
      {0, milliseconds(1000), "no start time sent"},
      {kNow + 1, milliseconds(1000), "a start time after now"},
      {kNow - 200'000, milliseconds(1000), "a quick start: the least hold"},
      {kNow - 2'500'000, milliseconds(2500), "a start that took 2.5 s"},
      {kNow - 60'000'000, milliseconds(10000), "a minute: the longest hold"},
  };
  for (const auto& [started, held, why] : cases)
    EXPECT_EQ(start_settle_time(started, kNow), held) << why;
}

TEST(HeldStarts, ThisProcessStartedBeforeNowOnTheSameClock) {
  const std::int64_t started = process_started_at_us();
  const std::int64_t now = boot_time_now_us();
  ASSERT_GT(started, 0);
  EXPECT_LE(started, now);
  // Ten minutes is far more than the test's process should have lived, so a larger gap points to
  // differing clocks or units.
  EXPECT_LT(now - started, std::int64_t(600) * 1'000'000);
}

}  // namespace
}  // namespace brindo
