/*
 * Chooses where an imported list goes and converts that choice to and from JSON. A rule stored
 * under the list's exact name wins; otherwise the name is normalised and run through an ordered
 * chain of tests, where the first match decides. Writing and reading JSON share one table of tags
 * whose positions follow the alternatives of ListRule, so the table, the variant and the decoder's
 * switch have to change together.
 */
#include "imports/list_rule.h"

#include <algorithm>
#include <array>

#include "core/base/json_decode.h"
#include "core/base/text.h"

namespace brindo {
namespace {

using namespace std::string_view_literals;

// A tag's position is the index of its alternative in ListRule: a Context has index 3 and is
// written as "context", which reads back as 3. Reordering one side alone would turn rules into
// other rules without an error.
constexpr std::array kTagValues = {"area"sv,     "inbox"sv,   "waiting"sv, "context"sv,
                                   "projects"sv, "project"sv, "skip"sv};

// Compared with the whole normalised name, so entries must be lower case: "Today" matches, "today
// at work" does not.
constexpr std::array kInboxNames = {"todo"sv,     "tasks"sv,     "inbox"sv,
                                    "today"sv,    "to do"sv,     "my day"sv,
                                    "my tasks"sv, "reminders"sv, "untitled list"sv};
// Searched for anywhere in the name, so "Gift ideas" and "Wishlist" both match.
constexpr std::array kSomedayWords = {"someday"sv, "maybe"sv,    "movies"sv, "books"sv,
                                      "to read"sv, "to watch"sv, "ideas"sv,  "wish"sv};
constexpr std::array kCallNames = {"calls"sv, "phone"sv, "phone calls"sv};
constexpr std::array kErrandWords = {"shopping"sv, "groceries"sv, "grocery"sv, "errands"sv};

template <std::size_t N>
bool is_one_of(std::string_view key, const std::array<std::string_view, N>& names) {
  return std::ranges::find(names, key) != names.end();
}

template <std::size_t N>
bool contains_any(std::string_view key, const std::array<std::string_view, N>& words) {
  return std::ranges::any_of(words, [&](std::string_view w) { return key.contains(w); });
}

}  // namespace

ListRule suggest_list_rule(std::string_view list_name) {
  // Kept as one nested expression so that the temporaries live until `key` holds its own copy. "
  // To Do " becomes "to do".
  const std::string key = lowercase_unicode(trim_white_space(sanitize_utf8(list_name)));
  if (is_one_of(key, kInboxNames)) return list_rule::Inbox{};
  if (key == "flagged email" || key == "flagged emails") return list_rule::Skip{};
  // Tested before the someday words, so "Waiting for books" becomes Waiting, not a Someday area.
  if (key.contains("waiting")) return list_rule::Waiting{};
  if (contains_any(key, kSomedayWords)) return list_rule::Area{.name = {}, .someday = true};
  if (is_one_of(key, kCallNames)) return list_rule::Context{"@calls"};
  if (key == "projects" || key == "project list") return list_rule::Projects{};
  // A name with both kinds of word goes to errands: "shopping errands" gives "@errands",
  // "groceries" gives "@shopping".
  if (contains_any(key, kErrandWords))
    return list_rule::Context{key.contains("errands") ? "@errands" : "@shopping"};
  return list_rule::Area{};
}

ListRule rule_for_list(const ListRules& rules, std::string_view list_name) {
  // The lookup does not trim or fold: a rule stored for "Work" is not found for "work", which gets
  // a suggestion instead.
  const auto it = rules.find(std::string(list_name));
  return it != rules.end() ? it->second : suggest_list_rule(list_name);
}

Json list_rule_json(const ListRule& rule) {
  Json out = Json::object();
  out["as"] = kTagValues[rule.index()];
  if (const auto* area = std::get_if<list_rule::Area>(&rule)) {
    out["name"] = optional_json(area->name);
    out["someday"] = area->someday;
  } else if (const auto* context = std::get_if<list_rule::Context>(&rule)) {
    out["name"] = context->name;
  } else if (const auto* project = std::get_if<list_rule::Project>(&rule)) {
    out["name"] = project->name;
  }
  return out;
}

Result<ListRule> decode_list_rule(const JsonNode& node) {
  // The node is read twice. The first pass looks only for "as", which may come after the other
  // fields; the second reads the fields that the tag calls for.
  std::size_t tag = 0;
  BRINDO_TRY(decode_struct(node, "internally tagged enum ListRule",
                           {{"as", true, [&](const JsonNode& v) -> Status {
                               tag = BRINDO_TRY(decode_variant(v, kTagValues));
                               return {};
                             }}}));
  switch (tag) {
    case 0: {
      list_rule::Area area;
      BRINDO_TRY(decode_struct(node, "struct variant ListRule::Area",
                               {{"name", false,
                                 [&](const JsonNode& v) -> Status {
                                   // Null leaves the name unset, so what list_rule_json writes for
                                   // an unnamed Area reads back as an equal rule.
                                   if (v.type != JsonNode::Type::Null)
                                     area.name = BRINDO_TRY(decode_string(v));
                                   return {};
                                 }},
                                {"someday", false, [&](const JsonNode& v) -> Status {
                                   area.someday = BRINDO_TRY(decode_bool(v));
                                   return {};
                                 }}}));
      return area;
    }
    // Context and Project have the same single required field, so they share one reader and the
    // tag picks the type at the end.
    case 3:
    case 5: {
      std::string name;
      BRINDO_TRY(
          decode_struct(node, "struct variant", {{"name", true, [&](const JsonNode& v) -> Status {
                                                    name = BRINDO_TRY(decode_string(v));
                                                    return {};
                                                  }}}));
      if (tag == 3) return list_rule::Context{std::move(name)};
      return list_rule::Project{std::move(name)};
    }
    // The variants without fields return after the first pass, so a stray "name" beside "inbox" is
    // not examined.
    case 1:
      return list_rule::Inbox{};
    case 2:
      return list_rule::Waiting{};
    case 4:
      return list_rule::Projects{};
    // Stands for 6, "skip". A tag added to the table without a case of its own would also land
    // here.
    default:
      return list_rule::Skip{};
  }
}

Result<ListRule> list_rule_from_json(const Json& value) {
  return decode_list_rule(JsonNode::from_json(value));
}

}  // namespace brindo
