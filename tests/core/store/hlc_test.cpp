/*
 * Checks a clock made of milliseconds and a counter, with a device added in its text form.
 * tick_clock moves the state on and returns its text, and parse_clock reads the first two parts
 * back. The texts are compared as plain strings, so their padding matters: a counter of 100000
 * would sort before 99999.
 */
#include "core/store/hlc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace brindo {
namespace {

TEST(HlcTest, TickFollowsWallTimeAndCountsWithinIt) {
  struct Step {
    std::int64_t wall_ms;
    const char* text;
  };
  // From (0, 0): a later wall time moves the clock, the same or an earlier one counts.
  const Step steps[] = {
      {1000, "0000000001000-00000-dev1"}, {1000, "0000000001000-00001-dev1"},
      {999, "0000000001000-00002-dev1"},  {1000, "0000000001000-00003-dev1"},
      {1000, "0000000001000-00004-dev1"}, {1000, "0000000001000-00005-dev1"},
      {1001, "0000000001001-00000-dev1"}, {5, "0000000001001-00001-dev1"},
  };
  Hlc clock;
  for (const auto& step : steps)
    EXPECT_EQ(tick_clock(clock, step.wall_ms, "dev1"), step.text) << step.wall_ms;
  EXPECT_EQ(clock, (Hlc{1001, 1}));
}

TEST(HlcTest, CounterStaysFiveDigitsByMovingToTheNextMillisecond) {
  struct Case {
    Hlc from;
    const char* next;
    const char* after;
  };
  // A counter that would reach 100000 moves the milliseconds on instead; so does a counter
  // already past it (merged from an older peer), and the counter's own top.
  const Case cases[] = {
      {{1000, 99998}, "0000000001000-99999-d", "0000000001001-00000-d"},
      {{1000, 99999}, "0000000001001-00000-d", "0000000001001-00001-d"},
      {{1000, 100004}, "0000000001001-00000-d", "0000000001001-00001-d"},
      {{1000, 4294967295u}, "0000000001001-00000-d", "0000000001001-00001-d"},
  };
  for (const auto& c : cases) {
    // The wall time is 1000 for both ticks, so the second shows that a clock moved on to 1001
    // keeps counting from there. At 4294967295, adding one would wrap the 32-bit counter to 0 and,
    // with the milliseconds unchanged, give a text that sorts earlier.
    Hlc clock = c.from;
    EXPECT_EQ(tick_clock(clock, 1000, "d"), c.next) << c.from.counter;
    EXPECT_EQ(tick_clock(clock, 1000, "d"), c.after) << c.from.counter;
  }
}

TEST(HlcTest, TicksWhileTheWallClockLagsKeepOrderingAsText) {
  // A peer two hours ahead: every tick until the wall clock catches up only counts.
  const std::int64_t wall = 1772694489000;
  Hlc clock{wall + 2 * 3600 * 1000, 0};
  std::string previous = clock_text(clock, "dev00001");
  // These ticks pass the counter's limit twice: the milliseconds move on at the 100000th and
  // 200000th tick, and the clock ends 2 ms further on with counter 50000.
  for (int i = 0; i < 250000; ++i) {
    std::string text = tick_clock(clock, wall, "dev00001");
    ASSERT_LT(previous, text) << "tick " << i;
    previous = std::move(text);
  }
  EXPECT_EQ(previous.size(), std::string("0000000001000-00000-dev00001").size());
}

TEST(HlcTest, TextsWidenButNeverShrink) {
  EXPECT_EQ(clock_text(Hlc{12345678901234, 123456}, "abcd1234"), "12345678901234-123456-abcd1234");
  EXPECT_EQ(clock_meta_text(Hlc{1000, 2}), "0000000001000-00002");
  // The sign takes one of the 13 places, so a negative time is padded to 12 digits.
  EXPECT_EQ(clock_meta_text(Hlc{-5, 0}), "-000000000005-00000");
}

struct ParseCase {
  const char* text;
  std::int64_t ms;
  std::uint32_t counter;
  friend std::ostream& operator<<(std::ostream& os, const ParseCase& c) {
    return os << '"' << c.text << '"';
  }
};

class ParseClockTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseClockTest, ReadsTheFirstTwoPieces) {
  EXPECT_EQ(parse_clock(GetParam().text), (Hlc{GetParam().ms, GetParam().counter}));
}

// Each piece is read on its own and becomes 0 when it is not a number in range: "x-9" keeps its 9,
// and "5-4294967296", one past the 32-bit top, keeps its 5. One leading plus is accepted, but not
// a second one or a space. In "1--2" the second piece is empty, so the counter is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseClockTest,
    ::testing::Values(ParseCase{"0000000001000-00002", 1000, 2},
                      ParseCase{"0000000001000-00002-abcd1234", 1000, 2}, ParseCase{"", 0, 0},
                      ParseCase{"abc", 0, 0}, ParseCase{"-", 0, 0}, ParseCase{"+", 0, 0},
                      ParseCase{"77", 77, 0}, ParseCase{"77-x", 77, 0}, ParseCase{"x-9", 0, 9},
                      ParseCase{"5-4294967296", 5, 0}, ParseCase{"5-4294967295", 5, 4294967295u},
                      ParseCase{"+12-+3", 12, 3}, ParseCase{"++12-3", 0, 3},
                      ParseCase{"9223372036854775807-1", 9223372036854775807, 1},
                      ParseCase{"9223372036854775808-1", 0, 1}, ParseCase{" 1-2", 0, 2},
                      ParseCase{"1 -2", 0, 2}, ParseCase{"1--2", 1, 0},
                      ParseCase{"1-2-3-4", 1, 2}));

TEST(HlcTest, TextsOrderAsTheirStates) {
  std::vector<std::string> texts = {
      clock_text({1000, 0}, "aaaaaaaa"), clock_text({1000, 0}, "bbbbbbbb"),
      clock_text({1000, 1}, "aaaaaaaa"), clock_text({1000, 99999}, "aaaaaaaa"),
      clock_text({1001, 0}, "aaaaaaaa"), clock_text({1772694489000, 3}, "00000000"),
  };
  EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end()));
  for (const auto& text : texts) {
    const Hlc back = parse_clock(text);
    // parse_clock drops the device, so it is cut out after the last dash to rebuild the text.
    EXPECT_EQ(clock_text(back, text.substr(text.rfind('-') + 1)), text);
  }
}

}  // namespace
}  // namespace brindo
