/*
 * Turns JSON nodes into the model's argument structs. View and Target share decode_tagged_arg,
 * which matches the kind name against a table and returns its index; the callers cast that index
 * to their enum. The other readers fill their structs field by field, from an object by name or,
 * for Placement and RemindersShow, from an array by position. The first error ends a reader, and
 * no partly filled value is returned.
 */
#include "commands/tagged_args.h"

#include <vector>

#include "core/base/json_decode.h"

namespace brindo {
namespace {

Error invalid_length(const JsonNode& node, std::size_t length, std::string_view expected) {
  return json_custom_error(
      node, "invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

Error too_many_elements(const JsonNode& node) {
  return invalid_length(node, node.items.size(), "fewer elements in array");
}

// Keeps the table's order, so the index decode_variant finds among the names also selects the
// entry in `kinds`. The views point at the table's own names.
std::vector<std::string_view> kind_names(std::span<const TaggedKind> kinds) {
  std::vector<std::string_view> names;
  for (const TaggedKind& k : kinds) names.push_back(k.name);
  return names;
}

// The content of a kind: a string for one that carries a text, null for one that does not.
Result<std::string> decode_content(const JsonNode& node, const TaggedKind& kind) {
  if (kind.carries_text) return decode_string(node);
  // A kind without a text accepts only null here: {"kind": "inbox", "id": "x"} is an error, not an
  // ignored member.
  if (node.type != JsonNode::Type::Null) return fail(json_invalid_type(node, "unit"));
  return std::string();
}

// Null gives an empty optional, which stays distinct from the empty string.
Result<std::optional<std::string>> decode_optional_string(const JsonNode& node) {
  if (node.type == JsonNode::Type::Null) return std::optional<std::string>();
  return std::optional<std::string>(BRINDO_TRY(decode_string(node)));
}

}  // namespace

Result<TaggedArg> decode_tagged_arg(const JsonNode& node, std::string_view type_name,
                                    std::span<const TaggedKind> kinds) {
  const std::string expected = "adjacently tagged enum " + std::string(type_name);
  const auto names = kind_names(kinds);
  if (node.type == JsonNode::Type::Array) {
    if (node.items.empty()) return fail(invalid_length(node, 0, expected));
    // The kind is decoded before the length is checked, so a one-element array with an unknown
    // name reports the name, and only a known one, such as ["inbox"], reports length 1. The array
    // form needs its second element even for a kind without a text, where it must be null.
    const std::size_t k = BRINDO_TRY(decode_variant(node.items[0], names));
    if (node.items.size() < 2) return fail(invalid_length(node, 1, expected));
    if (node.items.size() > 2) return fail(too_many_elements(node));
    return TaggedArg{k, BRINDO_TRY(decode_content(node.items[1], kinds[k]))};
  }
  if (node.type != JsonNode::Type::Object) return fail(json_invalid_type(node, expected));
  const JsonNode* kind_node = nullptr;
  const JsonNode* id_node = nullptr;
  // A repeated member keeps its last value, as in an object parsed from text.
  for (std::size_t m = 0; m < node.items.size(); ++m) {
    // `keys` runs parallel to `items`: entry m names the value at m.
    if (node.keys[m].first == "kind") kind_node = &node.items[m];
    if (node.keys[m].first == "id") id_node = &node.items[m];
  }
  if (kind_node == nullptr) return fail(json_custom_error(node, "missing field `kind`"));
  // The kind comes first because it decides whether a missing `id` is an error.
  const std::size_t k = BRINDO_TRY(decode_variant(*kind_node, names));
  if (id_node == nullptr) {
    if (kinds[k].carries_text) return fail(json_custom_error(node, "missing field `id`"));
    return TaggedArg{k, {}};
  }
  return TaggedArg{k, BRINDO_TRY(decode_content(*id_node, kinds[k]))};
}

Result<View> decode_view_arg(const JsonNode& node) {
  TaggedArg arg = BRINDO_TRY(decode_tagged_arg(node, "View", kViewArgKinds));
  // The cast is right only while the table and ViewKind list the kinds in the same order. {"kind":
  // "project", "id": "p1"} gives index 11 and the text "p1".
  return View{static_cast<ViewKind>(arg.kind), std::move(arg.text)};
}

Result<Target> decode_target_arg(const JsonNode& node) {
  TaggedArg arg = BRINDO_TRY(decode_tagged_arg(node, "Target", kTargetArgKinds));
  // Needs this type's own table: "project" is index 6 here but 11 among the view kinds.
  return Target{static_cast<TargetKind>(arg.kind), std::move(arg.text)};
}

Result<Placement> decode_placement_arg(const JsonNode& node) {
  constexpr std::string_view kExpected = "struct Placement";
  Placement out;
  // `fields` and `names` are paired by index, and the array form uses the same order. A new field
  // must be added to both at the same place, and the count of 5 raised in the checks and loops
  // below.
  std::optional<std::string>* fields[] = {&out.list, &out.project_id, &out.area_id, &out.context_id,
                                          &out.my_day};
  constexpr std::string_view names[] = {"list", "project_id", "area_id", "context_id", "my_day"};
  if (node.type == JsonNode::Type::Array) {
    if (node.items.size() < 5)
      return fail(invalid_length(node, node.items.size(), "struct Placement with 5 elements"));
    if (node.items.size() > 5) return fail(too_many_elements(node));
    for (std::size_t i = 0; i < 5; ++i)
      *fields[i] = BRINDO_TRY(decode_optional_string(node.items[i]));
    return out;
  }
  if (node.type != JsonNode::Type::Object) return fail(json_invalid_type(node, kExpected));
  // Unknown members match no name and are skipped; a field that is absent stays as empty as one
  // given as null. Each occurrence of a repeated member is decoded, so the last value wins, but an
  // earlier one of the wrong type still fails, unlike in decode_tagged_arg, which decodes just the
  // last.
  for (std::size_t m = 0; m < node.items.size(); ++m) {
    for (std::size_t i = 0; i < 5; ++i) {
      if (node.keys[m].first == names[i])
        *fields[i] = BRINDO_TRY(decode_optional_string(node.items[m]));
    }
  }
  return out;
}

Result<SeenOccurrence> decode_occurrence_arg(const JsonNode& node) {
  SeenOccurrence seen;
  BRINDO_TRY(decode_struct(node, "struct SeenOccurrence",
                           {{"due", false, [&](const JsonNode& due) -> Status {
                               // Writes straight into `seen`; null stores an empty optional.
                               seen.due = BRINDO_TRY(decode_optional_string(due));
                               return {};
                             }}}));
  return seen;
}

Result<RemindersShow> decode_reminders_show_arg(const JsonNode& node) {
  // Objects go to the model's own reader; only the array form is handled here.
  if (node.type == JsonNode::Type::Object) return decode_reminders_show(node);
  if (node.type != JsonNode::Type::Array)
    return fail(json_invalid_type(node, "struct RemindersShow"));
  // Only too many elements are refused. A shorter array sets the leading flags and leaves the rest
  // at the struct's defaults: [true] sets `today` alone.
  if (node.items.size() > 3) return fail(too_many_elements(node));
  RemindersShow show;
  // The order of these pointers is the order of the flags in the array.
  bool* flags[] = {&show.today, &show.scheduled, &show.calendar};
  for (std::size_t i = 0; i < node.items.size(); ++i)
    *flags[i] = BRINDO_TRY(decode_bool(node.items[i]));
  return show;
}

}  // namespace brindo
