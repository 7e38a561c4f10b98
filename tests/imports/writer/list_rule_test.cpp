/*
 * These tests pin how a list's name is turned into an import rule and how that rule is stored as
 * JSON. suggest_list_rule guesses a rule from the name alone, and rule_for_list puts a user's own
 * rule for the exact name before that guess. list_rule_json and list_rule_from_json must be
 * inverses of each other, and decode_list_rule reports malformed rules with fixed messages.
 */
#include "imports/list_rule.h"

#include <gtest/gtest.h>

namespace brindo {
namespace {

std::string suggested(std::string_view name) {
  return json_compact(list_rule_json(suggest_list_rule(name)));
}

// The order of the steps matters where a name fits two of them: "Waiting for ideas" gives waiting,
// not a someday area, and "Errands and shopping" gives @errands. Some words count only as a whole
// name: "Phone Calls" is a context, yet "Calls to make" falls through to a plain area.
TEST(SuggestListRule, FirstMatchingStepDecides) {
  const std::pair<const char*, const char*> cases[] = {
      {" Tasks ", R"({"as":"inbox"})"},
      {"TASKS", R"({"as":"inbox"})"},
      {"My Day", R"({"as":"inbox"})"},
      {"Reminders", R"({"as":"inbox"})"},
      {"My reminders", R"({"as":"area","name":null,"someday":false})"},
      {"Flagged Emails", R"({"as":"skip"})"},
      {"Flagged mail", R"({"as":"area","name":null,"someday":false})"},
      {"Waiting for ideas", R"({"as":"waiting"})"},
      {"Shopping ideas", R"({"as":"area","name":null,"someday":true})"},
      {"Notebooks", R"({"as":"area","name":null,"someday":true})"},
      {"Wishlist", R"({"as":"area","name":null,"someday":true})"},
      {"Phone", R"({"as":"context","name":"@calls"})"},
      {"Phone Calls", R"({"as":"context","name":"@calls"})"},
      {"Calls to make", R"({"as":"area","name":null,"someday":false})"},
      {"Groceries", R"({"as":"context","name":"@shopping"})"},
      {"Errands and shopping", R"({"as":"context","name":"@errands"})"},
      {"Project list", R"({"as":"projects"})"},
      {"Old projects", R"({"as":"area","name":null,"someday":false})"},
      {"", R"({"as":"area","name":null,"someday":false})"},
      {" \t ", R"({"as":"area","name":null,"someday":false})"},
  };
  for (const auto& [name, rule] : cases) EXPECT_EQ(suggested(name), rule) << '"' << name << '"';
}

TEST(RuleForList, ExactNameOrTheSuggestion) {
  // The key is compared as it stands, so "work" and "Work " miss it and get the suggestion, which
  // is a plain area.
  const ListRules rules = {{"Work", list_rule::Project{"Job"}}};
  EXPECT_EQ(rule_for_list(rules, "Work"), ListRule(list_rule::Project{"Job"}));
  EXPECT_EQ(rule_for_list(rules, "work"), ListRule(list_rule::Area{}));
  EXPECT_EQ(rule_for_list(rules, "Work "), ListRule(list_rule::Area{}));
  EXPECT_EQ(rule_for_list(rules, "Tasks"), ListRule(list_rule::Inbox{}));
}

TEST(ListRuleJson, EncodesEveryVariantAndReadsItBack) {
  const ListRule rules[] = {list_rule::Area{},
                            list_rule::Area{"Home", true},
                            list_rule::Inbox{},
                            list_rule::Waiting{},
                            list_rule::Context{"@calls"},
                            list_rule::Projects{},
                            list_rule::Project{"Garden"},
                            list_rule::Skip{}};
  for (const auto& rule : rules) {
    const Json json = list_rule_json(rule);
    // The failure text shows the JSON, since that names the variant that did not survive the round
    // trip.
    EXPECT_EQ(list_rule_from_json(json).value(), rule) << json_compact(json);
  }
  EXPECT_EQ(json_compact(list_rule_json(list_rule::Area{"Home", true})),
            R"({"as":"area","name":"Home","someday":true})");
}

// Member order, unknown members and a missing `name` or `someday` of an area are accepted, but
// variant names are case-sensitive.
TEST(ListRuleJson, DecodingIsLenientOnlyWhereItMayBe) {
  const std::pair<const char*, ListRule> accepted[] = {
      {R"({"as":"area"})", list_rule::Area{}},
      {R"({"someday":true,"as":"area","name":null})", list_rule::Area{{}, true}},
      {R"({"as":"inbox","name":"x"})", list_rule::Inbox{}},
      {R"({"as":"context","name":"@x","extra":1})", list_rule::Context{"@x"}},
  };
  for (const auto& [text, rule] : accepted)
    EXPECT_EQ(list_rule_from_json(parse_json(text).value()).value(), rule) << text;

  const std::pair<const char*, const char*> refused[] = {
      {R"({"name":"x"})", "missing field `as`"},
      {R"({"as":"Inbox"})",
       "unknown variant `Inbox`, expected one of `area`, `inbox`, `waiting`, `context`, "
       "`projects`, `project`, `skip`"},
      {R"({"as":"project"})", "missing field `name`"},
      {R"({"as":"project","name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"as":"context","name":3})", "invalid type: integer `3`, expected a string"},
      {R"({"as":"area","someday":"yes"})", "invalid type: string \"yes\", expected a boolean"},
  };
  for (const auto& [text, message] : refused) {
    // The duplicate `name` case needs a node that still holds both members when decode_list_rule
    // sees it.
    const auto node = read_json(text).value();
    const auto rule = decode_list_rule(node);
    ASSERT_FALSE(rule) << text;
    // Only the start is compared, so the decoder may append more to a message.
    EXPECT_TRUE(rule.error().message().starts_with(message)) << rule.error().message();
  }
}

}  // namespace
}  // namespace brindo
