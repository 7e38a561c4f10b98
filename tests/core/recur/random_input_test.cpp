// Random inputs for the two text readers of repeat rules (the stored JSON and the repeat
// words) and for everything a rule that reads is then put through. Each input is a mutation of
// a seed text: bytes replaced, inserted or removed, and dictionary tokens spliced in.
//
// The suite runs a bounded number of inputs. For a longer hunt:
//   BRINDO_RANDOM_INPUTS=2000000 BRINDO_RANDOM_SEED=7 ./test_core_recur
//       --gtest_filter='RandomInputTest.*'

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/recur/occurrence.h"
#include "core/recur/recurrence.h"
#include "core/recur/reminders_show.h"
#include "core/recur/repeat_words.h"
#include "core/time/date_time.h"

namespace brindo {
namespace {

// An unset or empty variable gives the fallback. Text that does not start with a number reads as
// 0, which as an input count leaves the loops empty.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// Source of the random choices in these tests. Draws go through pick() on one generator, so a seed
// repeats a run exactly as long as the calls keep their order; adding a draw anywhere changes the
// inputs after it. Seeds and tokens must not be empty, since both are indexed with a picked
// number.
class Mutator {
 public:
  Mutator(std::vector<std::string> seeds, std::vector<std::string> tokens, std::uint64_t seed)
      : seeds_(std::move(seeds)), tokens_(std::move(tokens)), rng_(seed) {}

  // A seed, mutated.
  std::string next() { return mutate(seeds_[pick(seeds_.size())]); }

  std::string mutate(std::string s) {
    const std::size_t edits = 1 + pick(4);
    for (std::size_t e = 0; e < edits; ++e) {
      // The position may be one past the end, where insertions append and the replace and remove
      // cases do nothing. An earlier edit can have emptied the string, which leaves position 0.
      const std::size_t at = s.empty() ? 0 : pick(s.size() + 1);
      switch (pick(6)) {
        case 0:
          // Draws from the full byte range, so zero bytes and broken UTF-8 reach the readers too.
          if (at < s.size()) s[at] = static_cast<char>(pick(256));
          break;
        case 1:
          s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(pick(256)));
          break;
        case 2:
          // Removes 1 to 8 bytes but not more than remain: at position 5 of 8 it takes at most 3.
          if (at < s.size()) s.erase(at, 1 + pick(std::min<std::size_t>(8, s.size() - at)));
          break;
        // Cases 3, 4 and 5 all end here, so half of the edits splice in a token, which is likelier
        // to keep the text readable than a stray byte.
        default:
          s.insert(at, tokens_[pick(tokens_.size())]);
          break;
      }
    }
    return s;
  }

  CivilDate date() {
    // Mostly ordinary days, sometimes the ends of the range.
    switch (pick(8)) {
      case 0:
        // Adds 0 to 30 days, so the latest possible date is 9999-12-31. Adding more would leave
        // the range and make the unchecked dereference invalid.
        return *date_from_days(days_since_epoch({9999, 12, 1}) + pick(31));
      case 1:
        return *date_from_days(days_since_epoch({1, 1, 1}) + pick(31));
      default:
        return *date_from_days(days_since_epoch({1990, 1, 1}) + pick(30000));
    }
  }

  // Returns 0 to n - 1; zero is handled first because a remainder by zero is undefined.
  std::size_t pick(std::size_t n) { return n == 0 ? 0 : rng_() % n; }
  template <class T, std::size_t N>
  const T& one_of(const T (&items)[N]) {
    return items[pick(N)];
  }

 private:
  std::vector<std::string> seeds_;
  std::vector<std::string> tokens_;
  std::mt19937_64 rng_;
};

// A rule object built from likely and unlikely keys and values.
std::string random_rule_json(Mutator& m) {
  // "kind" and "interval" must stay in the first two places, because the member loop picks them by
  // position.
  static const char* const kKeys[] = {"kind",  "interval", "daysOfWeek", "dayOfMonth",
                                      "month", "index",    "extra"};
  static const char* const kKinds[] = {
      "\"daily\"",          "\"weekly\"",         "\"absoluteMonthly\"", "\"relativeMonthly\"",
      "\"absoluteYearly\"", "\"relativeYearly\"", "\"Daily\"",           "1"};
  // Holds both sides of the unsigned 32-bit limit, 4294967295 and 4294967296, along with values of
  // the wrong JSON type.
  static const char* const kNumbers[] = {"0",          "1",          "2",  "3",   "7",    "12",
                                         "13",         "29",         "31", "40",  "400",  "7975",
                                         "4294967295", "4294967296", "-1", "1.0", "null", "\"1\""};
  static const char* const kNames[] = {"\"monday\"",   "\"Friday\"", "\"SUNDAY\"", "\"mon\"",
                                       "\"saturday\"", "\"\"",       "\"\u00e9\"", "3"};
  static const char* const kIndexes[] = {"\"first\"",  "\"second\"", "\"third\"",
                                         "\"fourth\"", "\"last\"",   "\"Last\"",
                                         "\"fifth\"",  "null",       "0"};
  std::string out = "{";
  const std::size_t members = 1 + m.pick(7);
  for (std::size_t i = 0; i < members; ++i) {
    // The first two members are normally the kind and the interval, with a 1 in 8 chance of a
    // random key instead. Later keys are drawn freely, so an object can repeat a key or lack one.
    const std::string key = i < 2 && m.pick(8) != 0 ? kKeys[i] : m.one_of(kKeys);
    if (i > 0) out += ",";
    out += "\"" + key + "\":";
    if (key == "kind") {
      out += m.one_of(kKinds);
    } else if (key == "daysOfWeek") {
      out += "[";
      for (std::size_t d = 0, n = m.pick(4); d < n; ++d)
        out += (d ? "," : "") + std::string(m.one_of(kNames));
      out += "]";
    } else if (key == "index") {
      out += m.one_of(kIndexes);
    } else {
      out += m.one_of(kNumbers);
    }
  }
  return out + "}";
}

// Repeat words built from the vocabulary and a few strangers.
std::string random_words(Mutator& m) {
  // The empty count is listed twice to make phrases without a number more common.
  static const char* const kCounts[] = {"", "", "2 ", "0 ", "other ", "+3 ", "4294967295 "};
  static const char* const kUnits[] = {
      "day",       "days",    "weekly",   "month",       "yearly",    "annually",
      "weekdays",  "workday", "biweekly", "fortnightly", "quarterly", "mon and thu",
      "tues, fri", "sundays", "decade",   "Monthly",     "WEEKS"};
  static const char* const kTail[] = {"the",    "of",   "and",      "day",  "first", "2nd", "last",
                                      "fourth", "mon",  "thursday", "sats", "15th",  "31",  "32nd",
                                      "0",      "july", "1st",      "weds", "\u00e9"};
  std::string out = m.pick(2) ? "every " : "";
  out += m.one_of(kCounts);
  out += m.one_of(kUnits);
  if (m.pick(2)) {
    out += " on";
    // Zero words may follow, which leaves a dangling "on" for the parser to deal with.
    for (std::size_t i = 0, n = m.pick(4); i < n; ++i) out += std::string(" ") + m.one_of(kTail);
  }
  return out;
}

// Every rule that reads is written back unchanged and put through the computations; nothing
// may crash, and a next date, when there is one, is later.
void exercise(const Recurrence& rule, const CivilDate& date) {
  // Writing and reading again must give an equal rule, through text and through a JSON value. An
  // ASSERT leaves only this function, so callers have to test HasFatalFailure() themselves.
  const std::string written = write_recurrence_json(rule);
  const auto again = parse_recurrence_json(written);
  ASSERT_TRUE(again) << written << ": " << again.error().message();
  ASSERT_EQ(*again, rule) << written;
  ASSERT_EQ(recurrence_from_json_value(recurrence_to_json_value(rule)).value(), rule) << written;
  (void)recurrence_text(rule);
  // An error is accepted here, for example when the next date would pass the end of year 9999;
  // only a returned date is checked.
  const auto next = next_occurrence(rule, date);
  if (next) {
    ASSERT_GT(*next, date) << written << " from " << format_date(date);
  }
  const CivilDate first = first_occurrence_from(rule, date);
  ASSERT_GE(first, date) << written;
}

std::size_t iterations() { return env_number("BRINDO_RANDOM_INPUTS", 3000); }
// The tests add 0, 1 and 2 to this number, which gives each its own sequence from one setting.
std::uint64_t seed() { return env_number("BRINDO_RANDOM_SEED", 1); }

TEST(RandomInputTest, RuleJson) {
  // The last seed is a reminders_show object, since each input that gets through the loop is also
  // handed to that reader.
  Mutator m(
      {R"({"kind":"daily","interval":1})",
       R"({"kind":"weekly","interval":2,"daysOfWeek":["monday","thursday"]})",
       R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})",
       R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"last"})",
       R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":29,"month":2})",
       R"({"kind":"relativeYearly","interval":3,"daysOfWeek":["sunday"],"index":"fourth","month":11})",
       R"({"today":true,"scheduled":false,"calendar":true})"},
      {"\"kind\"",
       "\"interval\"",
       "\"daysOfWeek\"",
       "\"dayOfMonth\"",
       "\"month\"",
       "\"index\"",
       "\"daily\"",
       "\"weekly\"",
       "\"relativeMonthly\"",
       "\"absoluteYearly\"",
       "\"relativeYearly\"",
       "\"last\"",
       "\"Last\"",
       "\"fifth\"",
       "\"MONDAY\"",
       "\"mon\"",
       "4294967295",
       "4294967296",
       "0",
       "-1",
       "1.5",
       "1e9",
       "null",
       "true",
       "[",
       "]",
       "{",
       "}",
       ",",
       ":",
       "\\u0000",
       "\\ud800",
       "\"\\u00e9\"",
       " ",
       "\n",
       "\xC3\xA9",
       "\xFF",
       "13",
       "40",
       "7975",
       "99999999999999999999"},
      seed());
  std::size_t read = 0;
  for (std::size_t i = 0; i < iterations(); ++i) {
    const std::string built = random_rule_json(m);
    // Half of the inputs are built objects as they are, a quarter are built and then mutated, and
    // a quarter are mutated seeds.
    const std::string input = m.pick(2) ? built : m.pick(2) ? m.mutate(built) : m.next();
    // Drawn before parsing and even for inputs that are refused, so the sequence of random numbers
    // does not depend on what the parser accepts.
    const CivilDate date = m.date();
    const auto rule = parse_recurrence_json(input);
    if (rule) {
      ++read;
      exercise(*rule, date);
      // Stops at the first failing input and prints it, because the messages in exercise() show
      // only the rewritten rule.
      if (HasFatalFailure()) {
        ADD_FAILURE() << "input: " << input;
        return;
      }
    } else {
      // A refusal has to say why; an empty message would leave the caller nothing to show.
      ASSERT_FALSE(rule.error().message().empty()) << input;
    }
    (void)parse_reminders_show_json(input);
  }
  // The mutations must leave enough inputs readable to reach the computations.
  EXPECT_GT(read, iterations() / 20);
}

TEST(RandomInputTest, RepeatWords) {
  Mutator m(
      {"daily", "every 3 days", "weekdays", "weekly on mon and thu", "every other week on tuesday",
       "every 2 mondays", "biweekly", "monthly on the 15th", "monthly on the last friday",
       "every year on the first monday", "quarterly", "yearly on the 4th of july"},
      {" ",    " on ",  "every ", "other ",   "and ",         "the ",       ", ",
       "1st",  "2nd",   "last ",  "second ",  "4294967295 ",  "4294967296", "+",
       "0 ",   "mon",   "tues",   "thurs",    "sats",         "s",          "day",
       "week", "month", "year",   "\xC3\x89", "\xE2\x80\x83", "\xC4\xB0",   "\xFF",
       "\t",   "\"",    "\\",     "\xCE\xA3", "\xE1\xBA\x9E", "32nd",       "31st"},
      seed() + 1);
  std::size_t read = 0;
  for (std::size_t i = 0; i < iterations(); ++i) {
    const std::string built = random_words(m);
    const std::string input = m.pick(2) ? built : m.pick(2) ? m.mutate(built) : m.next();
    const CivilDate reference = m.date();
    const auto rule = parse_recurrence_text(input, reference);
    read += rule ? 1 : 0;
    if (!rule) {
      // Refusals share this opening whatever the cause, so a new error path in the parser has to
      // keep it.
      ASSERT_TRUE(rule.error().message().starts_with("cannot read the repeat \"")) << input;
      continue;
    }
    // Stored JSON may carry interval 0, but words must not produce it: "every 0 days" has to be
    // refused or read as at least 1.
    ASSERT_GE(rule->interval, 1u) << input;
    exercise(*rule, reference);
    if (HasFatalFailure()) {
      ADD_FAILURE() << "input: " << input;
      return;
    }
  }
  // With the default 3000 inputs more than 150 must be readable; otherwise the loop would mostly
  // be testing refusals.
  EXPECT_GT(read, iterations() / 20);
}

TEST(RandomInputTest, DateAndTimeTexts) {
  // The seeds cover a fraction of a second, offsets of both signs, and the first and last
  // supported years.
  Mutator m({"2024-05-01", "2024-05-01T09:30", "2024-05-01 09:30:00.123+02:00",
             "9999-12-31T23:59:59Z", "0001-01-01T00:00:00-23:59"},
            {"-", ":", "T", "Z", "+", "9", "0", ".", " "}, seed() + 2);
  for (std::size_t i = 0; i < iterations(); ++i) {
    const std::string input = m.next();
    // Whatever parse_date accepts must already be in the form format_date writes. A looser reading
    // such as "2024-5-1" would come back as "2024-05-01" and fail.
    if (const auto date = parse_date(input)) {
      ASSERT_EQ(format_date(*date), input);
    }
    (void)parse_reminder_time(input);
  }
}

}  // namespace
}  // namespace brindo
