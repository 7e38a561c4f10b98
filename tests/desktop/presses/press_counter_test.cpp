// Key press numbers that only rise across starts, whatever the clock does.

#include "desktop/press_counter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace brindo {
namespace {

TEST(PressCounter, NumbersFollowTheClockAndRiseAcrossStartsWhenTheClockIsPutBack) {
  testing::TempDir dir;
  const auto file = dir.path() / "presses-main";
  std::uint64_t given = 0;
  {
    PressCounter counter(file);
    EXPECT_EQ(counter.next(5000), 5000u);
    EXPECT_EQ(counter.next(5000), 5001u);  // two presses in one microsecond
    EXPECT_EQ(counter.next(4000), 5002u);  // the clock put back while running
    given = counter.next(9000);
    EXPECT_EQ(given, 9000u);
  }
  // The program died without a word; the next start's clock is put back by an hour.
  PressCounter again(file);
  EXPECT_GT(again.next(1000), given);
  // A clock ahead of everything stored is followed again.
  const std::uint64_t later = given + 10 * kPressesAhead;
  EXPECT_EQ(again.next(later), later);
  EXPECT_GT(PressCounter(file).next(0), later);
}

TEST(PressCounter, AFileThatHoldsNoNumberStartsFromTheClock) {
  testing::TempDir dir;
  const auto file = dir.path() / "presses-main";
  std::ofstream(file) << "not a number";
  EXPECT_EQ(PressCounter(file).next(700), 700u);
  EXPECT_EQ(PressCounter(dir.path() / "missing" / "presses").next(800), 800u);
}

}  // namespace
}  // namespace brindo
