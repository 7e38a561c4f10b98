// The structured arguments: View, Target, Placement and RemindersShow as the page and older
// callers write them, and the reader's texts for everything else.

#include <gtest/gtest.h>

#include "commands/command_args.h"
#include "commands/tagged_args.h"
#include "core/base/json.h"
#include "support/result_asserts.h"

namespace brindo {
namespace {

// Feeds JSON text to the decoders for tagged and struct-like command arguments and checks the
// decoded value or the exact error. Two small adapters turn a decoded View or Target into the same
// TaggedArg, a kind number with its text, so that one table-driven checker serves both. That
// checker uses the number as an index into the table of kind names, which holds only while enum
// and table share one order; separate tests keep them in step. The last test goes through
// CommandArgs, where a decoder's error gains the name of the argument and the command.
Result<TaggedArg> view(std::string_view text) {
  auto v = decode_view_arg(JsonNode::from_json(*parse_json(text)));
  if (!v) return std::unexpected(v.error());
  return TaggedArg{static_cast<std::size_t>(v->kind), v->arg};
}
// Like the View adapter, but the text comes from the target's id. The JSON must be valid, since
// the parse result is used unchecked.
Result<TaggedArg> target(std::string_view text) {
  auto t = decode_target_arg(JsonNode::from_json(*parse_json(text)));
  if (!t) return std::unexpected(t.error());
  return TaggedArg{static_cast<std::size_t>(t->kind), t->id};
}

struct TaggedCase {
  std::string json;
  std::string kind;  // empty: an error is expected
  // The text the value carries when kind is set, otherwise the whole error message.
  std::string text_or_error;
};

// Takes the reader as a plain function pointer, so View and Target share the loop. A failed ASSERT
// leaves this function and skips the remaining rows, which is why messages carry the row's JSON.
void check(const std::vector<TaggedCase>& cases, std::span<const TaggedKind> kinds,
           Result<TaggedArg> (*read)(std::string_view)) {
  for (const TaggedCase& c : cases) {
    auto r = read(c.json);
    if (c.kind.empty()) {
      ASSERT_FALSE(r) << c.json;
      EXPECT_EQ(r.error().message(), c.text_or_error) << c.json;
    } else {
      ASSERT_TRUE(r) << c.json << ": " << r.error().message();
      EXPECT_EQ(kinds[r->kind].name, c.kind) << c.json;
      EXPECT_EQ(r->text, c.text_or_error) << c.json;
    }
  }
}

TEST(TaggedArgs, View) {
  // Error texts list the kinds in this order, so adding or moving a kind changes the expected
  // messages too.
  const std::string kinds =
      "`inbox`, `today`, `next`, `waiting`, `scheduled`, `someday`, `reminders`, `starred`, "
      "`logbook`, `context`, `area`, `project`, `search`";
  // A value may be an object or a two-element array of kind and id. In an object, a kind without
  // text accepts a missing or null id and unknown keys are ignored; the array needs both elements,
  // so ["inbox"] fails with length 1 while ["inbox",null] passes. For a kind with text, an empty
  // string is a value, but a missing id is an error.
  check(
      {
          {R"({"kind":"today"})", "today", ""},
          {R"({"kind":"inbox","id":null,"extra":1})", "inbox", ""},
          {R"({"kind":"project","id":"p1"})", "project", "p1"},
          {R"({"kind":"search","id":""})", "search", ""},
          {R"(["area","a1"])", "area", "a1"},
          {R"(["inbox",null])", "inbox", ""},
          {R"({"kind":"Inbox"})", "", "unknown variant `Inbox`, expected one of " + kinds},
          {R"({"kind":"overdue"})", "", "unknown variant `overdue`, expected one of " + kinds},
          {R"({"kind":"inbox","id":"x"})", "", "invalid type: string \"x\", expected unit"},
          {R"({"kind":"project"})", "", "missing field `id`"},
          {R"({"kind":"project","id":5})", "", "invalid type: integer `5`, expected a string"},
          {R"({"id":"p1"})", "", "missing field `kind`"},
          {R"(["inbox"])", "", "invalid length 1, expected adjacently tagged enum View"},
          {R"([])", "", "invalid length 0, expected adjacently tagged enum View"},
          {R"([1,null])", "", "invalid type: integer `1`, expected a string"},
          {R"(["area","a1",null])", "", "invalid length 3, expected fewer elements in array"},
          {R"("today")", "",
           "invalid type: string \"today\", expected adjacently tagged enum View"},
          {"null", "", "invalid type: null, expected adjacently tagged enum View"},
      },
      kViewArgKinds, view);
}

TEST(TaggedArgs, ViewKindsStandInTheModelsOrder) {
  // Casting the index to the enum must give the name at the same place in the table, because the
  // decoded kind is used as a number both ways.
  for (std::size_t i = 0; i < kViewArgKinds.size(); ++i)
    EXPECT_EQ(view_kind_name(static_cast<ViewKind>(i)), kViewArgKinds[i].name);
  EXPECT_EQ(ASSERT_VALUE(view(R"({"kind":"search","id":"milk"})")),
            (TaggedArg{static_cast<std::size_t>(ViewKind::Search), "milk"}));
}

TEST(TaggedArgs, Target) {
  // The kinds differ from those of a View: scheduled and search are known there but refused here,
  // and the error lists only the target kinds.
  check(
      {
          {R"({"kind":"reminders"})", "reminders", ""},
          {R"({"kind":"context","id":"c1"})", "context", "c1"},
          {R"({"kind":"scheduled"})", "",
           "unknown variant `scheduled`, expected one of `inbox`, `next`, `waiting`, "
           "`someday`, `reminders`, `today`, `project`, `area`, `context`"},
          {R"({"kind":"search","id":"x"})", "",
           "unknown variant `search`, expected one of `inbox`, `next`, `waiting`, `someday`, "
           "`reminders`, `today`, `project`, `area`, `context`"},
          {"true", "", "invalid type: boolean `true`, expected adjacently tagged enum Target"},
      },
      kTargetArgKinds, target);
}

TEST(TaggedArgs, TargetKindsStandInTheModelsOrder) {
  for (std::size_t i = 0; i < kTargetArgKinds.size(); ++i) {
    const auto kind = static_cast<TargetKind>(i);
    EXPECT_EQ(target_kind_name(kind), kTargetArgKinds[i].name);
    // Whether a kind carries an id is recorded in the model and in the table; the two must agree,
    // or the decoder would demand an id for a target that has none, or the reverse.
    EXPECT_EQ(target_has_id(kind), kTargetArgKinds[i].carries_text);
  }
  // Compares whole Target values, which the adapter above reduces to a number and a text.
  EXPECT_EQ(
      ASSERT_VALUE(decode_target_arg(JsonNode::from_json(*parse_json(R"(["project","p1"])")))),
      Target::project("p1"));
  EXPECT_EQ(
      ASSERT_VALUE(decode_target_arg(JsonNode::from_json(*parse_json(R"({"kind":"today"})")))),
      Target::of(TargetKind::Today));
}

TEST(TaggedArgs, Placement) {
  auto read = [](std::string_view text) {
    return decode_placement_arg(JsonNode::from_json(*parse_json(text)));
  };
  // A null field and an absent one both decode to no value, and the unknown key is ignored.
  auto next = read(R"({"list":"next","my_day":null,"other":3})");
  ASSERT_TRUE(next);
  EXPECT_EQ(next->list, "next");
  EXPECT_EQ(next->my_day, std::nullopt);
  EXPECT_EQ(read("{}"), Placement{});
  // The array's order is list, project, area, context, day, which is not the order of the struct's
  // members: there my_day stands before context_id. So "c" in fourth place becomes the context and
  // the date in fifth place becomes my_day.
  auto seq = read(R"([null,"p","a","c","2024-03-05"])");
  ASSERT_TRUE(seq);
  EXPECT_EQ(*seq, (Placement{.list = std::nullopt,
                             .project_id = "p",
                             .area_id = "a",
                             .my_day = "2024-03-05",
                             .context_id = "c"}));

  // An array must have exactly five elements. Too few and too many give different texts: two
  // elements name the struct and its size, six only say that fewer were expected.
  const std::pair<std::string, std::string> errors[] = {
      {R"({"list":5})", "invalid type: integer `5`, expected a string"},
      {R"([null,null])", "invalid length 2, expected struct Placement with 5 elements"},
      {R"([null,null,null,null,null,null])", "invalid length 6, expected fewer elements in array"},
      {R"("inbox")", "invalid type: string \"inbox\", expected struct Placement"},
  };
  for (const auto& [json, error] : errors) {
    auto r = read(json);
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error().message(), error);
  }
}

TEST(TaggedArgs, RemindersShow) {
  auto read = [](std::string_view text) {
    return decode_reminders_show_arg(JsonNode::from_json(*parse_json(text)));
  };
  // Fields left out are false, in the object and in the array alike. Unlike Placement, a short
  // array is accepted: [false,true] sets the second field and leaves the third false.
  EXPECT_EQ(read(R"({"today":true})"), (RemindersShow{true, false, false}));
  EXPECT_EQ(read("{}"), RemindersShow{});
  EXPECT_EQ(read("[]"), RemindersShow{});
  EXPECT_EQ(read("[false,true]"), (RemindersShow{false, true, false}));
  // Null is no substitute for leaving a field out here, since these are plain booleans. Four
  // elements are one more than the struct has.
  const std::pair<std::string, std::string> errors[] = {
      {R"({"today":null})", "invalid type: null, expected a boolean"},
      {"[true,true,true,true]", "invalid length 4, expected fewer elements in array"},
      {"[1]", "invalid type: integer `1`, expected a boolean"},
      {"null", "invalid type: null, expected struct RemindersShow"},
  };
  for (const auto& [json, error] : errors) {
    auto r = read(json);
    ASSERT_FALSE(r) << json;
    EXPECT_EQ(r.error().message(), error);
  }
}

TEST(TaggedArgs, AsCommandArgumentsTheyCarryTheArgumentError) {
  const CommandPayload payload(*parse_json(R"({"view":{"kind":"overdue"},"placement":null})"));
  const CommandArgs args("view", payload);
  auto v = args.value("view", decode_view_arg);
  ASSERT_FALSE(v);
  // Only the start is compared; the full list of kinds is checked with the View cases.
  EXPECT_TRUE(v.error().message().starts_with(
      "invalid args `view` for command `view`: unknown variant `overdue`, expected one of "));
  // The outer result says whether decoding went well and the inner optional whether there was a
  // value. Null and an absent key both give success with nothing inside, so callers must check
  // both levels.
  auto p = args.optional_value("placement", decode_placement_arg);
  ASSERT_TRUE(p);
  EXPECT_FALSE(p->has_value());
  auto absent = args.optional_value("other", decode_placement_arg);
  ASSERT_TRUE(absent);
  EXPECT_FALSE(absent->has_value());
  // A required argument that is absent fails before its decoder is of any use, with the same text
  // as a missing simple argument.
  auto t = args.value("target", decode_target_arg);
  ASSERT_FALSE(t);
  EXPECT_EQ(t.error().message(),
            "invalid args `target` for command `view`: command view missing required key target");
}

}  // namespace
}  // namespace brindo
