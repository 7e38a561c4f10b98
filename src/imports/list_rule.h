#pragma once
// Where one imported list goes: the rule the user picks per list, the suggestion the import
// dialog preselects, and the rule's JSON form in both directions.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_reader.h"

namespace brindo {

namespace list_rule {
// Into an area: the one called `name`, or the one named after the list when there is none;
// with `someday` the tasks become Someday/Maybe tasks there.
struct Area {
  std::optional<std::string> name;
  bool someday = false;
  friend bool operator==(const Area&, const Area&) = default;
};
struct Inbox {
  friend bool operator==(const Inbox&, const Inbox&) = default;
};
struct Waiting {
  friend bool operator==(const Waiting&, const Waiting&) = default;
};
// Every task tagged with the context `name` ("@calls").
struct Context {
  std::string name;
  friend bool operator==(const Context&, const Context&) = default;
};
// Every task becomes a project of its own.
struct Projects {
  friend bool operator==(const Projects&, const Projects&) = default;
};
// Every task goes into the one project called `name`.
struct Project {
  std::string name;
  friend bool operator==(const Project&, const Project&) = default;
};
// The list is not imported.
struct Skip {
  friend bool operator==(const Skip&, const Skip&) = default;
};
}  // namespace list_rule

// The variants in their declared order; the tag values are "area", "inbox", "waiting",
// "context", "projects", "project" and "skip".
using ListRule =
    std::variant<list_rule::Area, list_rule::Inbox, list_rule::Waiting, list_rule::Context,
                 list_rule::Projects, list_rule::Project, list_rule::Skip>;

// The rules the user chose, keyed by the exact list name.
using ListRules = std::map<std::string, ListRule>;

// The default for a list name, by its trimmed, lower-cased text: the Inbox for the usual
// catch-all names, Skip for flagged mail, Waiting For, a Someday area for wish lists, the
// contexts @calls, @errands and @shopping, one project per task for a list of projects, and
// an area named after the list otherwise. Never a Project, never an Area with a name.
ListRule suggest_list_rule(std::string_view list_name);

// The rule stored under exactly `list_name` (same bytes), else the suggestion for it.
ListRule rule_for_list(const ListRules& rules, std::string_view list_name);

// {"as": tag, then the variant's fields}; an Area always writes "name" (null when absent) and
// "someday".
Json list_rule_json(const ListRule& rule);

// Reads a rule: an object whose "as" (anywhere in it) is one of the seven tag values, lower
// case. Context and Project need a string "name"; Area takes an optional string "name" (null
// counts as absent) and an optional boolean "someday". Unknown keys are passed over. Errors
// are the JSON readers' ("missing field `as`", "unknown variant `Inbox`, expected one of
// `area`, ...", "duplicate field `name`", "invalid type: ...").
[[nodiscard]] Result<ListRule> decode_list_rule(const JsonNode& node);
[[nodiscard]] Result<ListRule> list_rule_from_json(const Json& value);

}  // namespace brindo
