// Task fields and repeat words read from tool arguments, and name-or-id resolution.

#include <gtest/gtest.h>

#include "core/base/json.h"
#include "core/model/containers.h"
#include "mcp/name_resolution.h"
#include "mcp/tool_fields.h"
#include "support/result_asserts.h"
#include "support/temp_store.h"

namespace brindo::testing {
namespace {

// The day passed as today in this file's calls. It is a Thursday, so "weekly on mon" starts on
// 2026-03-09, and "today": true is stored as this date.
constexpr std::string_view kToday = "2026-03-05";

// Only arguments that change something become columns. The blank title and the empty area leave no
// key at all, while a null start, an empty reminder and a blank waiting_for become null, which
// clears the column. Due is trimmed but notes keep their spaces. "next_action": false is stored
// inverted, as later 1, and " home " finds the project "Home" despite its spaces and case.
TEST(TaskFieldsTest, ArgumentsBecomeColumns) {
  TempStore store;
  std::string project = create_project(*store, "Home").value();
  Result<ToolTaskFields> fields = task_changes_from_args(
      *store, kToday,
      Json::parse(R"({"title": "  ", "notes": " n ", "due": " 2026-04-01 ", "start": null,
                      "reminder": "", "waiting_for": "  ", "next_action": false, "today": true,
                      "starred": true, "project": " home ", "area": ""})"));
  ASSERT_OK(fields);
  EXPECT_PRED2(json_equal, Json(*fields), Json::parse(R"({"defer_until": null, "due": "2026-04-01",
      "important": true, "later": 1, "my_day": "2026-03-05", "notes": " n ",
      "project_id": ")" + project + R"(", "reminder_at": null, "waiting_for": null})"));

  // A text is not converted to a boolean, and one unfit argument fails the whole call.
  Result<ToolTaskFields> wrong = task_changes_from_args(*store, kToday, {{"urgent", "yes"}});
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().full(), "'urgent' needs true or false");
}

struct RepeatCase {
  const char* arguments;
  // Three states: a null pointer means the call leaves the due date alone, the text "null" means
  // it clears it, and a quoted date sets it.
  const char* due_change;  // JSON, or null for none
  const char* stored_due;  // or null
  const char* rule;        // expected rule text
  const char* due;         // expected due text, or null
};

class RepeatWordsTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(RepeatWordsTest, ReadsTheRule) {
  const RepeatCase& c = GetParam();
  Json due_change = c.due_change ? Json::parse(c.due_change) : Json();
  std::optional<std::string> stored;
  if (c.stored_due) stored = c.stored_due;
  // The pointer keeps "due not given" (nullptr) apart from "due cleared" (a JSON null).
  auto result = ASSERT_VALUE(parse_repeat_words(
      Json::parse(c.arguments), c.due_change ? &due_change : nullptr, stored, kToday));
  // The Result is already unwrapped; this tests the optional inside it, which is empty when no
  // repeat was given.
  ASSERT_TRUE(result);
  EXPECT_EQ(result->rule, c.rule);
  EXPECT_EQ(result->due, c.due ? std::optional<std::string>(c.due) : std::nullopt);
}

// An empty rule means the repeat is taken off. Parts a rule leaves out are filled from the due
// date: "monthly" with 2026-03-31 gets dayOfMonth 31, and the yearly rule gets month 11 from
// 2026-11-27. A due date comes back only for "weekly on mon", where neither a new nor a stored one
// exists.
INSTANTIATE_TEST_SUITE_P(
    Words, RepeatWordsTest,
    ::testing::Values(
        RepeatCase{R"({"repeat": " OFF "})", nullptr, nullptr, "", nullptr},
        RepeatCase{R"({"repeat": null})", nullptr, "2026-01-01", "", nullptr},
        RepeatCase{R"({"repeat": "weekly on mon"})", nullptr, nullptr,
                   R"({"kind":"weekly","interval":1,"daysOfWeek":["monday"]})", "2026-03-09"},
        RepeatCase{R"({"repeat": "monthly"})", R"("2026-03-31")", nullptr,
                   R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":31})", nullptr},
        RepeatCase{R"({"repeat": "monthly"})", R"("2026-05-01T09:00")", nullptr,
                   R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":1})", nullptr},
        RepeatCase{R"({"repeat": "daily"})", "null", "2026-05-04",
                   R"({"kind":"daily","interval":1})", nullptr},
        RepeatCase{R"({"repeat": {"kind": "absoluteMonthly", "interval": 1}})", R"("2026-02-14")",
                   nullptr, R"({"kind":"absoluteMonthly","interval":1,"dayOfMonth":14})", nullptr},
        RepeatCase{
            R"({"repeat": {"kind": "relativeYearly", "interval": 1,
                   "daysOfWeek": ["friday"], "index": "last"}})",
            R"("2026-11-27")", nullptr,
            R"({"kind":"relativeYearly","interval":1,"daysOfWeek":["friday"],"month":11,"index":"last"})",
            nullptr}));

// A plain TEST may share the suite's name because the parameterised cases are registered under
// "Words/RepeatWordsTest".
TEST(RepeatWordsTest, ValuesThatAreNoRuleAreRefusedWithTheReadersCause) {
  // A boolean, a number and an object with a kind but no interval all get the same message; the
  // particular reason is kept as the cause.
  for (const char* value : {"true", "3", R"({"kind": "weekly"})"}) {
    Json arguments = {{"repeat", Json::parse(value)}};
    auto result = parse_repeat_words(arguments, nullptr, std::nullopt, kToday);
    ASSERT_FALSE(result) << value;
    EXPECT_EQ(result.error().message(), "repeat: give it in words, e.g. \"weekly on mon\"");
    EXPECT_NE(result.error().cause(), nullptr);
  }
  // Without a "repeat" key the call succeeds with an empty optional, unlike "repeat": null, which
  // yields an empty rule.
  EXPECT_FALSE(parse_repeat_words(Json::object(), nullptr, std::nullopt, kToday).value());
}

struct Resolution {
  const char* name;
  const char* expected;  // the row's name, or the error text
};

TEST(NameResolutionTest, ExactBeforeContainedAndUnicodeCase) {
  TempStore store;
  // Maps each new id back to its name, so that a failed comparison prints names rather than ids.
  std::map<std::string, std::string> names;
  for (const char* name : {"@Calls", "@errands", "@ home", "@Ärger"}) {
    names[create_context(*store, name).value()] = name;
  }
  for (const char* title : {"Home", "Homework"}) {
    names[create_project(*store, title).value()] = title;
  }
  // The "@", the spaces around it and the case are ignored, so "home" finds "@ home". "call" is no
  // whole name but is contained in just one. "@" is contained in all four, and the error lists
  // them sorted, not in order of creation.
  const Resolution cases[] = {
      {"calls", "@Calls"},
      {" @calls ", "@Calls"},
      {"CALLS", "@Calls"},
      {"call", "@Calls"},
      {"home", "@ home"},
      {"ärger", "@Ärger"},
      {"ÄRGER", "@Ärger"},
      {"x", "no context named 'x'"},
      {"@", "'@' matches several contexts: @ home, @Calls, @errands, @Ärger"},
  };
  for (const Resolution& c : cases) {
    Result<std::string> id = resolve_by_name_or_id(*store, kToday, "context", c.name);
    EXPECT_EQ(id ? names[*id] : id.error().full(), c.expected) << c.name;
  }
  // "home" is also contained in "Homework"; the whole match wins, so this is not ambiguous.
  Result<std::string> home = resolve_by_name_or_id(*store, kToday, "project", "home");
  ASSERT_TRUE(home);
  EXPECT_EQ(names[*home], "Home");
  Result<std::string> by_id = resolve_by_name_or_id(*store, kToday, "project", *home);
  ASSERT_TRUE(by_id);
  EXPECT_EQ(*by_id, *home);
  // Names are trimmed but ids are not: one added space and the id no longer resolves.
  EXPECT_FALSE(resolve_by_name_or_id(*store, kToday, "project", *home + " "));
  EXPECT_EQ(resolve_name_argument(*store, kToday, std::nullopt, "context").error().full(),
            "give the context 'name'");
}

}  // namespace
}  // namespace brindo::testing
