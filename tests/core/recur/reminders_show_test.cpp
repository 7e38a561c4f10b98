/*
 * Checks how three switches are read from a JSON object and written back. Reading is lenient about
 * absent and unknown keys but strict about the type of a known one, while writing always puts out
 * the full set, so a partial object comes back complete.
 */
#include "core/recur/reminders_show.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

TEST(RemindersShowTest, ReadsPresentKeysAndDefaultsTheRest) {
  struct Case {
    const char* json;
    RemindersShow want;
  };
  // The expected values stand in the order today, scheduled, calendar, whatever the order of the
  // keys in the text.
  const Case cases[] = {
      {"{}", {false, false, false}},
      {R"({"today":true})", {true, false, false}},
      {R"({"calendar":true,"today":false,"scheduled":true})", {false, true, true}},
      {R"({"today":true,"extra":[1,{"a":null}]})", {true, false, false}},
      {"\r\n\t {\"scheduled\":true} \t\r\n", {false, true, false}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(parse_reminders_show_json(c.json).value(), c.want) << c.json;
}

TEST(RemindersShowTest, RefusesWithTheReadersMessages) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Null, 1 and "true" don't count as booleans; a switch is left unset by omitting its key. In
  // "not json" the n starts a null, so the reader fails at the o in column 2.
  const Case cases[] = {
      {R"({"calendar":null})", "invalid type: null, expected a boolean at line 1 column 16"},
      {R"({"today":1})", "invalid type: integer `1`, expected a boolean at line 1 column 10"},
      {R"({"today":"true"})",
       "invalid type: string \"true\", expected a boolean at line 1 column 15"},
      {R"({"today":true,"today":false})", "duplicate field `today` at line 1 column 21"},
      {R"({"today":true}x)", "trailing characters at line 1 column 15"},
      {"not json", "expected ident at line 1 column 2"},
      {"[true,false,true]",
       "invalid type: sequence, expected struct RemindersShow at line 1 column 0"},
  };
  for (const Case& c : cases) {
    const auto show = parse_reminders_show_json(c.json);
    ASSERT_FALSE(show) << c.json;
    EXPECT_EQ(show.error().message(), c.message) << c.json;
  }
}

TEST(RemindersShowTest, WritesExactlyTheThreeKeys) {
  EXPECT_EQ(write_reminders_show_json({}), R"({"today":false,"scheduled":false,"calendar":false})");
  const RemindersShow read = parse_reminders_show_json(R"({"x":1,"calendar":true})").value();
  EXPECT_EQ(write_reminders_show_json(read),
            R"({"today":false,"scheduled":false,"calendar":true})");
}

}  // namespace
}  // namespace brindo
