/*
 * Checks the translation between everyday repeat phrases and stored rules, in both directions.
 * Reading takes a reference date that fills in the day or month a phrase leaves open; refusing
 * quotes the phrase back with a hint of valid forms. Writing is lossy, as it keeps the interval
 * and, for weekly rules, shortened day names, but drops month days, months and positions. The last
 * test therefore compares words with words, not rule with rule.
 */
#include "core/recur/repeat_words.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

// Monthly phrases without a day take the 20 from here, and yearly ones take the month 3 as well.
// Weekly phrases take nothing from it: "every 2 weeks" has no day list.
const CivilDate kReference{2024, 3, 20};

// The rule read from `words`, written as stored JSON, or the error message.
std::string read(std::string_view words) {
  const auto rule = parse_recurrence_text(words, kReference);
  return rule ? write_recurrence_json(*rule) : rule.error().message();
}

// Expects its argument already in quotes and escaped, exactly as the message shows it.
std::string cannot_read(std::string_view quoted) {
  return "cannot read the repeat " + std::string(quoted) +
         ": say e.g. daily, weekdays, weekly on mon and thu, every 2 weeks, monthly, monthly on "
         "the 15th, monthly on the last friday, yearly";
}

TEST(RepeatWordsTest, ReadsWords) {
  struct Case {
    const char* words;
    const char* rule;
  };
  // "and", "on" and commas merely join, case is ignored, and Unicode spaces such as U+00A0 or
  // U+3000 separate words like plain ones. A count of 0 is raised to 1. "other" counts as 2, and
  // "biweekly" sets 2 itself, so the 3 before it has no effect. Repeated days are kept, as "mon
  // mon" shows. A position such as "last" followed by a weekday turns a monthly or yearly rule
  // into its relative kind.
  const Case cases[] = {
      {"daily", R"({"kind":"daily","interval":1})"},
      {"every 3 days", R"({"kind":"daily","interval":3})"},
      {"every 0 days", R"({"kind":"daily","interval":1})"},
      {"every +4 days", R"({"kind":"daily","interval":4})"},
      {"every day", R"({"kind":"daily","interval":1})"},
      {"weekdays",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","tuesday","wednesday","thursday","friday"]})"},
      {"every weekday",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","tuesday","wednesday","thursday","friday"]})"},
      {"weekly on mon and thu",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","thursday"]})"},
      {"weekly on mon, thu",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","thursday"]})"},
      {"every 2 weeks", R"({"kind":"weekly","interval":2})"},
      {"every other week on tuesday", R"({"kind":"weekly","interval":2,"daysOfWeek":["tuesday"]})"},
      {"every monday", R"({"kind":"weekly","interval":1,"daysOfWeek":["monday"]})"},
      {"every 2 mondays", R"({"kind":"weekly","interval":2,"daysOfWeek":["monday"]})"},
      {"tues and thurs and sats",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["tuesday","thursday","saturday"]})"},
      {"mon mon", R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","monday"]})"},
      {"biweekly", R"({"kind":"weekly","interval":2})"},
      {"every 3 biweekly", R"({"kind":"weekly","interval":2})"},
      {"fortnightly on weds", R"({"kind":"weekly","interval":2,"daysOfWeek":["wednesday"]})"},
      {"monthly", R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":20})"},
      {"monthly on the 15th", R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":15})"},
      {"monthly on the 1st", R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":1})"},
      {"every 2 months on day 31", R"({"kind":"absoluteMonthly","interval":2,"dayOfMonth":31})"},
      {"monthly on the last friday",
       R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"last"})"},
      {"monthly on the second tuesday",
       R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["tuesday"],"index":"second"})"},
      {"monthly on the 2nd tue and thu",
       R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["tuesday","thursday"],"index":"second"})"},
      {"quarterly", R"({"kind":"absoluteMonthly","interval":3,"dayOfMonth":20})"},
      {"yearly", R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":20,"month":3})"},
      {"annually", R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":20,"month":3})"},
      {"yearly on the 4th of july",
       R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":4,"month":3})"},
      {"every year on the first monday",
       R"({"kind":"relativeYearly","interval":1,"daysOfWeek":["monday"],"month":3,"index":"first"})"},
      {"  Weekly ON Mon AND Thu\t",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","thursday"]})"},
      {"MONTHLY ON THE LAST FRIDAY",
       R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["friday"],"index":"last"})"},
      {"\u00a0every\u2003 2\u3000weeks\u00a0", R"({"kind":"weekly","interval":2})"},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.words), c.rule) << c.words;
}

TEST(RepeatWordsTest, RefusesWithTheHint) {
  struct Case {
    const char* words;
    const char* quoted;
  };
  // Days of the month must lie within 1 to 31 and don't go with weekly, nor weekdays with daily.
  // 4294967296 is one above the largest u32. The phrase is quoted untrimmed, with quotes,
  // backslashes and line feeds escaped but UTF-8 bytes left alone. The last literal is split
  // because b and e are hex digits and would otherwise extend the \x9C escape.
  const Case cases[] = {
      {"monthly on the 32nd", "\"monthly on the 32nd\""},
      {"monthly on the 0th", "\"monthly on the 0th\""},
      {"weekly on the 15th", "\"weekly on the 15th\""},
      {"daily on monday", "\"daily on monday\""},
      {"every", "\"every\""},
      {"", "\"\""},
      {"   ", "\"   \""},
      {"every fortnite", "\"every fortnite\""},
      {"every other", "\"every other\""},
      {"every 4294967296 days", "\"every 4294967296 days\""},
      {"every -1 days", "\"every -1 days\""},
      {"mo and tu", "\"mo and tu\""},
      {"monday1", "\"monday1\""},
      {"weekly on", "\"weekly on\""},
      {"Say \"hi\"\\\n", "\"Say \\\"hi\\\"\\\\\\n\""},
      {"\xC3\x9C"
       "ber",
       "\"\xC3\x9C"
       "ber\""},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.words), cannot_read(c.quoted)) << c.words;
}

TEST(RepeatWordsTest, WeekdayFromPrefix) {
  struct Case {
    const char* word;
    const char* day;  // "" for none
  };
  // The cases fit one rule: trailing s letters are dropped, and at least three letters must remain
  // that begin a day name. So "weds" becomes "wed", "saturdayss" becomes "saturday", and "sss"
  // leaves nothing. Lower case is required here, although whole phrases may use capitals.
  const Case cases[] = {
      {"mon", "monday"},
      {"tue", "tuesday"},
      {"tues", "tuesday"},
      {"weds", "wednesday"},
      {"thu", "thursday"},
      {"thurs", "thursday"},
      {"fri", "friday"},
      {"sat", "saturday"},
      {"sun", "sunday"},
      {"mondays", "monday"},
      {"wednesdays", "wednesday"},
      {"saturdayss", "saturday"},
      {"mo", ""},
      {"tu", ""},
      {"monday1", ""},
      {"sss", ""},
      {"", ""},
      {"mondayy", ""},
      {"Mon", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(weekday_from_prefix(c.word).value_or(""), c.day) << c.word;
}

TEST(RepeatWordsTest, WritesWords) {
  struct Case {
    Recurrence rule;
    const char* words;
  };
  // Just the interval 1 drops the number; 0 is printed as it is. Day names are cut to their first
  // three bytes with their case kept: "m\xC3\xB6ntag" leaves two characters, because the second
  // takes two bytes, and the euro sign fills all three by itself.
  const Case cases[] = {
      {{Kind::Daily, 1, {}, 0, 0, {}}, "every day"},
      {{Kind::Daily, 3, {}, 0, 0, {}}, "every 3 days"},
      {{Kind::Daily, 0, {}, 0, 0, {}}, "every 0 days"},
      {{Kind::Weekly, 1, {"monday", "thursday"}, 0, 0, {}}, "every week on mon, thu"},
      {{Kind::Weekly, 2, {}, 0, 0, {}}, "every 2 weeks"},
      {{Kind::Weekly, 1, {"Friday", "mo", "x"}, 0, 0, {}}, "every week on Fri, mo, x"},
      {{Kind::Weekly,
        1,
        {"m\xC3\xB6ntag",
         "\xE2\x82\xAC"
         "uro"},
        0,
        0,
        {}},
       "every week on m\xC3\xB6, \xE2\x82\xAC"},
      {{Kind::AbsoluteMonthly, 3, {}, 15, 0, {}}, "every 3 months"},
      {{Kind::RelativeMonthly, 1, {"friday"}, 0, 0, "last"}, "every month"},
      {{Kind::AbsoluteYearly, 1, {}, 20, 3, {}}, "every year"},
      {{Kind::RelativeYearly, 4294967295, {}, 0, 0, {}}, "every 4294967295 years"},
  };
  for (const Case& c : cases) EXPECT_EQ(recurrence_text(c.rule), c.words) << c.words;
}

// "every 3 months" gains day 20 from the reference date when read, yet gives the same words again,
// since the writer leaves the day out.
TEST(RepeatWordsTest, WordsOfAWrittenRuleReadBack) {
  for (const char* words : {"every day", "every 3 days", "every week on mon, thu", "every 2 weeks",
                            "every 3 months", "every year"}) {
    const Recurrence rule = parse_recurrence_text(words, kReference).value();
    EXPECT_EQ(recurrence_text(rule), words);
  }
}

}  // namespace
}  // namespace brindo
