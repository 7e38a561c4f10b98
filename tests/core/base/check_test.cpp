/*
 * Covers a checking macro that aborts with its condition and place when checks are on, and leaves
 * its condition unevaluated, side effects included, when they are off.
 */
#include "core/base/check.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(CheckDeathTest, AFailedCheckNamesItsConditionAndPlaceAndAborts) {
  if (!BRINDO_CHECKS_ON) GTEST_SKIP() << "checks are compiled out of this build";
  const int answer = 42;
  BRINDO_CHECK(answer == 42);
  EXPECT_DEATH(BRINDO_CHECK(answer == 41), "check failed: answer == 41 at .*check_test.cpp:[0-9]+");
}

TEST(CheckTest, AConditionIsEvaluatedOnlyWhereChecksRun) {
  int evaluated = 0;
  BRINDO_CHECK(++evaluated == 1);
  EXPECT_EQ(evaluated, BRINDO_CHECKS_ON);
}

}  // namespace
}  // namespace brindo
