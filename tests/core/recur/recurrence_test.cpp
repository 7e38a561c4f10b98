/*
 * Pins the JSON form of a repeat rule from both sides: which keys the writer puts out and in what
 * order, and what the reader accepts, drops or refuses. Tables compare a rule in its written form
 * and a refusal by its exact message. The same reading rules are checked on text, where a message
 * carries line and column, and on already parsed values, where it has none. The last test feeds
 * patterns to recurrence_from_mstodo, which is more lenient about fields: it skips or replaces
 * those it can't use.
 */
#include "core/recur/recurrence.h"

#include <gtest/gtest.h>

#include "core/recur/mstodo_pattern.h"

namespace brindo {
namespace {

// A refusal comes back behind "error: ", which no written rule starts with, so an unexpected one
// shows its message in the failed comparison.
std::string round_trip(std::string_view text) {
  auto rule = parse_recurrence_json(text);
  return rule ? write_recurrence_json(*rule) : "error: " + rule.error().message();
}

// Kind and interval are written even when the interval is 0. The other keys appear only when set:
// an empty day list, a 0 for day or month and an absent index leave no key.
TEST(RecurrenceJsonTest, WritesDeclaredKeysOnly) {
  EXPECT_EQ(write_recurrence_json({}), R"({"kind":"daily","interval":1})");
  EXPECT_EQ(write_recurrence_json(
                {.kind = Kind::Weekly, .interval = 2, .days_of_week = {"monday"}, .index = {}}),
            R"({"kind":"weekly","interval":2,"daysOfWeek":["monday"]})");
  // The writer checks no ranges: day 40, month 13 and the weekday "x" go out as they stand.
  const Recurrence full{Kind::RelativeYearly, 0, {"friday", "x"}, 40, 13, "last"};
  EXPECT_EQ(write_recurrence_json(full),
            R"({"kind":"relativeYearly","interval":0,"daysOfWeek":["friday","x"],)"
            R"("dayOfMonth":40,"month":13,"index":"last"})");
  EXPECT_EQ(recurrence_to_json_value(full).dump(), write_recurrence_json(full));
  EXPECT_EQ(default_recurrence_json(), R"({"kind":"daily","interval":1})");
  // The braces give 2 characters, "kind":"daily" 14, the comma 1 and "interval":1 12, which makes
  // 29.
  EXPECT_EQ(default_recurrence_json().size(), 29u);
}

TEST(RecurrenceJsonTest, ReadsAndWritesBack) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Keys come out in the writer's order whatever the input order, unknown keys vanish with their
  // nested values, and a null index or an empty day list counts as absent. 4294967295 is the
  // largest u32 and still fits. In the last case the raw string hands the reader a JSON escape,
  // which is written back as the two UTF-8 bytes C3 B6.
  const Case cases[] = {
      {R"({"kind":"weekly","interval":2})", R"({"kind":"weekly","interval":2})"},
      {R"({"interval":0,"kind":"daily"})", R"({"kind":"daily","interval":0})"},
      {R"({"kind":"daily","interval":1,"extra":{"a":[1.5,null]},"x":-3})",
       R"({"kind":"daily","interval":1})"},
      {R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":40,"month":13})",
       R"({"kind":"absoluteYearly","interval":1,"dayOfMonth":40,"month":13})"},
      {R"({"kind":"relativeMonthly","interval":1,"index":null,"daysOfWeek":[]})",
       R"({"kind":"relativeMonthly","interval":1})"},
      {R"({"kind":"relativeMonthly","interval":4294967295,"index":"Last","daysOfWeek":["Fri"]})",
       R"({"kind":"relativeMonthly","interval":4294967295,"daysOfWeek":["Fri"],"index":"Last"})"},
      {" \t\r\n{\"kind\":\"daily\",\"interval\":1}\n\r\t ", R"({"kind":"daily","interval":1})"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":["m\u00f6ntag"]})",
       "{\"kind\":\"weekly\",\"interval\":1,\"daysOfWeek\":[\"m\xC3\xB6ntag\"]}"},
  };
  for (const Case& c : cases) EXPECT_EQ(round_trip(c.in), c.out) << c.in;

  // Compared as a struct, since the written form can't show that absent keys were read as exactly
  // 0, an empty list and no index.
  const Recurrence rule = parse_recurrence_json(R"({"kind":"weekly","interval":2})").value();
  EXPECT_EQ(rule, (Recurrence{Kind::Weekly, 2, {}, 0, 0, std::nullopt}));
}

TEST(RecurrenceJsonTest, RefusesWithTheReadersMessages) {
  struct Case {
    const char* in;
    const char* message;
  };
  // A bad value is reported at its last character: in the -1 case the number fills columns 28 and
  // 29, hence 29. A repeated key is reported at its closing quote, and a missing field at the
  // closing brace, where it is first known to be missing. A wrong top-level type gives column 0.
  // Floating point numbers are refused even when whole, and named by value: 1e2 becomes 100.0.
  const Case cases[] = {
      {R"({"interval":1})", "missing field `kind` at line 1 column 14"},
      {R"({"kind":"daily"})", "missing field `interval` at line 1 column 16"},
      {R"({"kind":"Daily","interval":1})",
       "unknown variant `Daily`, expected one of `daily`, `weekly`, `absoluteMonthly`, "
       "`relativeMonthly`, `absoluteYearly`, `relativeYearly` at line 1 column 15"},
      {R"({"kind":3,"interval":1})",
       "invalid type: integer `3`, expected a string at line 1 column 9"},
      {R"({"kind":"daily","kind":"daily","interval":1})",
       "duplicate field `kind` at line 1 column 22"},
      {R"({"kind":"daily","interval":-1})",
       "invalid value: integer `-1`, expected u32 at line 1 column 29"},
      {R"({"kind":"daily","interval":1.5})",
       "invalid type: floating point `1.5`, expected u32 at line 1 column 30"},
      {R"({"kind":"daily","interval":1.0})",
       "invalid type: floating point `1.0`, expected u32 at line 1 column 30"},
      {R"({"kind":"daily","interval":1e2})",
       "invalid type: floating point `100.0`, expected u32 at line 1 column 30"},
      {R"({"kind":"daily","interval":4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 37"},
      {R"({"kind":"daily","interval":"1"})",
       "invalid type: string \"1\", expected u32 at line 1 column 30"},
      {R"({"kind":"daily","interval":null})",
       "invalid type: null, expected u32 at line 1 column 31"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":null})",
       "invalid type: null, expected a sequence at line 1 column 47"},
      {R"({"kind":"weekly","interval":1,"daysOfWeek":[1]})",
       "invalid type: integer `1`, expected a string at line 1 column 45"},
      {R"({"kind":"weekly","interval":1,"index":5})",
       "invalid type: integer `5`, expected a string at line 1 column 39"},
      {R"({"kind":"daily","interval":1}x)", "trailing characters at line 1 column 30"},
      {R"({"kind":"daily","interval":1} {})", "trailing characters at line 1 column 31"},
      {R"(["daily",1])", "invalid type: sequence, expected struct Recurrence at line 1 column 0"},
      {"", "EOF while parsing a value at line 1 column 0"},
  };
  for (const Case& c : cases) {
    const auto rule = parse_recurrence_json(c.in);
    // Ends the test on a wrongly accepted input, because the next line reads an error that exists
    // only after a refusal.
    ASSERT_FALSE(rule) << c.in;
    EXPECT_EQ(rule.error().message(), c.message) << c.in;
  }
  // The interval is u32 in every field: a month above the range fails as well.
  EXPECT_FALSE(parse_recurrence_json(R"({"kind":"daily","interval":1,"month":-0.0})"));
  EXPECT_FALSE(parse_recurrence_json(R"({"kind":"daily","interval":1,"dayOfMonth":true})"));
  // JSON allows space, tab, line feed and carriage return around a value; a form feed is not among
  // them.
  EXPECT_FALSE(parse_recurrence_json("{\"kind\":\"daily\",\"interval\":1}\f"));
}

// A parsed value no longer knows where it stood in the text, so the messages stop after what was
// expected. 2.0 stays a floating point number after parsing and is still refused as a u32.
TEST(RecurrenceJsonTest, ParsedValuesFollowTheSameRulesWithoutPositions) {
  EXPECT_EQ(
      recurrence_from_json_value(Json::parse(R"({"kind":"weekly","interval":2,"z":1})")).value(),
      (Recurrence{Kind::Weekly, 2, {}, 0, 0, std::nullopt}));
  EXPECT_EQ(recurrence_from_json_value(Json::parse(R"({"kind":"weekly"})")).error().message(),
            "missing field `interval`");
  EXPECT_EQ(recurrence_from_json_value(Json::parse(R"({"kind":"daily","interval":2.0})"))
                .error()
                .message(),
            "invalid type: floating point `2.0`, expected u32");
  EXPECT_EQ(recurrence_from_json_value(Json("weekly")).error().message(),
            "invalid type: string \"weekly\", expected struct Recurrence");
  EXPECT_FALSE(recurrence_from_json_value(Json(true)));
  EXPECT_FALSE(recurrence_from_json_value(Json(-4)));
}

TEST(RecurrenceJsonTest, DefaultRuleForTaskFields) {
  Json fields = {{"title", "Stretch"}};
  add_default_recurrence(fields);
  // The rule is stored as a string that holds JSON, not as a nested object.
  EXPECT_EQ(fields["recurrence"], R"({"kind":"daily","interval":1})");
  // Presence of the key decides, not its value: an explicit null counts as given and stays.
  Json given = {{"recurrence", nullptr}};
  add_default_recurrence(given);
  EXPECT_TRUE(given["recurrence"].is_null());
  Json not_object = Json::array();
  add_default_recurrence(not_object);
  EXPECT_TRUE(not_object.empty());
}

TEST(MsTodoPatternTest, ConvertsPatterns) {
  struct Case {
    const char* pattern;
    const char* rule;  // written form, or the error message
  };
  // An interval that is missing, 0 or negative becomes 1. Big numbers keep their low 32 bits:
  // 4294967298 is 2^32 + 2 and gives 2, while 4294967296 gives 0 and therefore 1; as a month that
  // 0 means unset. A lone day string becomes a list of one, and list entries that aren't strings
  // are skipped. A type that isn't a string, or a pattern that isn't an object, is reported as the
  // empty type.
  const Case cases[] = {
      {R"({"type":"weekly","interval":0,"daysOfWeek":["monday","Friday"],"firstDayOfWeek":"sunday"})",
       R"({"kind":"weekly","interval":1,"daysOfWeek":["monday","Friday"]})"},
      {R"({"type":"absoluteMonthly","interval":1,"dayOfMonth":31,"index":"first"})",
       R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})"},
      {R"({"type":"relativeYearly","interval":2,"month":3,"index":"last","daysOfWeek":"friday"})",
       R"({"kind":"relativeYearly","interval":2,"daysOfWeek":["friday"],"month":3,"index":"last"})"},
      {R"({"type":"relativeMonthly","index":7,"daysOfWeek":[1,"tuesday",null]})",
       R"({"kind":"relativeMonthly","interval":1,"daysOfWeek":["tuesday"]})"},
      {R"({"type":"daily","interval":-2,"dayOfMonth":2.0,"month":"3"})",
       R"({"kind":"daily","interval":1})"},
      {R"({"type":"daily","interval":4294967298,"month":4294967296})",
       R"({"kind":"daily","interval":2})"},
      {R"({"type":"daily","interval":4294967296})", R"({"kind":"daily","interval":1})"},
      {R"({"type":3})", "unknown recurrence type \"\""},
      {R"({"type":"hourly"})", "unknown recurrence type \"hourly\""},
      {R"({"type":"Weekly"})", "unknown recurrence type \"Weekly\""},
      {R"({"type":"a\"b"})", "unknown recurrence type \"a\\\"b\""},
      {"null", "unknown recurrence type \"\""},
      {"[]", "unknown recurrence type \"\""},
  };
  for (const Case& c : cases) {
    const auto rule = recurrence_from_mstodo(Json::parse(c.pattern));
    EXPECT_EQ(rule ? write_recurrence_json(*rule) : rule.error().message(), c.rule) << c.pattern;
  }
}

}  // namespace
}  // namespace brindo
