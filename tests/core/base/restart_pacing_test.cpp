#include "core/base/restart_pacing.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(RestartPacing, AtOnceAfterASettledRunOrAFirstQuickEndThenDoublingPausesUpToTheLongest) {
  RestartPacing pacing({.settled = seconds(10), .first = seconds(1), .longest = seconds(60)});
  const auto t0 = RestartPacing::Clock::now();
  // Each step: when it came up (seconds after t0, or -1: it never did), when it ended, and the
  // pause before the next start.
  const struct {
    int up_s;
    int end_s;
    int pause_ms;
  } steps[] = {
      {-1, 1, 0},        // ended before it came up, the first time: at once
      {2, 5, 1000},      // up for 3 s: quick again
      {6, 36, 0},        // up for 30 s: a plain end
      {36, 41, 0},       // up for 5 s: the first quick end in a row
      {-1, 43, 1000},    // ended before it came up
      {44, 53, 2000},    // 9 s is not long enough
      {-1, 54, 4000},    //
      {-1, 60, 8000},    //
      {-1, 70, 16000},   //
      {-1, 90, 32000},   //
      {-1, 130, 60000},  // never more than the longest
      {-1, 200, 60000},  //
      {260, 270, 0},     // exactly the settled time: plain again, and the pauses start over
      {270, 271, 0},     //
      {-1, 272, 1000},   //
  };
  for (const auto& step : steps) {
    if (step.up_s >= 0) pacing.up(t0 + seconds(step.up_s));
    EXPECT_EQ(pacing.next(t0 + seconds(step.end_s)), milliseconds(step.pause_ms)) << step.end_s;
  }
}

TEST(RestartPacing, CountsTheQuickEndsInARowUntilAPlainEnd) {
  RestartPacing pacing({.settled = seconds(10), .first = seconds(1), .longest = seconds(60)});
  const auto t0 = RestartPacing::Clock::now();
  EXPECT_EQ(pacing.quick_ends_in_a_row(), 0);
  for (int end = 1; end <= 3; ++end) {
    pacing.up(t0 + seconds(end * 2));
    (void)pacing.next(t0 + seconds(end * 2 + 1));
    EXPECT_EQ(pacing.quick_ends_in_a_row(), end);
  }
  (void)pacing.next(t0 + seconds(8));  // before it came up: quick too
  EXPECT_EQ(pacing.quick_ends_in_a_row(), 4);
  pacing.up(t0 + seconds(9));
  (void)pacing.next(t0 + seconds(19));
  EXPECT_EQ(pacing.quick_ends_in_a_row(), 0);
}

}  // namespace
}  // namespace brindo
