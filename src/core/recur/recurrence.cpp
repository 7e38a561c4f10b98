/*
 * Converts a repeat rule between its struct and its JSON object, in both directions. Writing
 * builds a JSON value and, for the text form, prints that value compactly. Reading turns text or
 * an already parsed value into a node and hands it to one decoder, so both obey the same checks.
 * The decoder fills a default-built rule through one callback per key, which leaves the defaults
 * in place for optional keys that are missing.
 */
#include "core/recur/recurrence.h"

#include "core/base/json_decode.h"

namespace brindo {

// Indexes the table by the enumerator's value, so kKindNames must keep the order and length of
// Kind.
std::string_view kind_name(Kind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<Kind> kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i)
    if (kKindNames[i] == name) return static_cast<Kind>(i);
  return std::nullopt;
}

Json recurrence_to_json_value(const Recurrence& rule) {
  Json out = Json::object();
  out["kind"] = kind_name(rule.kind);
  out["interval"] = rule.interval;
  // Unset fields are left out, so a plain daily rule gives just {"kind":"daily","interval":1}.
  if (!rule.days_of_week.empty()) out["daysOfWeek"] = rule.days_of_week;
  if (rule.day_of_month != 0) out["dayOfMonth"] = rule.day_of_month;
  if (rule.month != 0) out["month"] = rule.month;
  if (rule.index) out["index"] = *rule.index;
  return out;
}

std::string write_recurrence_json(const Recurrence& rule) {
  return json_compact(recurrence_to_json_value(rule));
}

Result<Recurrence> decode_recurrence(const JsonNode& node) {
  Recurrence rule;
  const auto number = [](std::uint32_t& target) {
    // Capturing the reference parameter binds to the rule's own field, so the callback stays valid
    // after `number` has returned.
    return [&target](const JsonNode& v) -> Status {
      target = BRINDO_TRY(decode_u32(v));
      return {};
    };
  };
  BRINDO_TRY(decode_struct(node, "struct Recurrence",
                           {
                               {"kind", true,
                                [&](const JsonNode& v) -> Status {
                                  // The cast needs decode_variant to give the name's position in
                                  // kKindNames, which equals the enumerator's value.
                                  rule.kind =
                                      static_cast<Kind>(BRINDO_TRY(decode_variant(v, kKindNames)));
                                  return {};
                                }},
                               {"interval", true, number(rule.interval)},
                               {"daysOfWeek", false,
                                [&](const JsonNode& v) -> Status {
                                  rule.days_of_week = BRINDO_TRY(decode_string_list(v));
                                  return {};
                                }},
                               {"dayOfMonth", false, number(rule.day_of_month)},
                               {"month", false, number(rule.month)},
                               {"index", false,
                                [&](const JsonNode& v) -> Status {
                                  // An explicit null reads like a missing key; the next write then
                                  // leaves the key out.
                                  if (v.type == JsonNode::Type::Null) {
                                    rule.index.reset();
                                  } else {
                                    rule.index = BRINDO_TRY(decode_string(v));
                                  }
                                  return {};
                                }},
                           }));
  return rule;
}

Result<Recurrence> parse_recurrence_json(std::string_view text) {
  const JsonNode node = BRINDO_TRY(read_json(text));
  return decode_recurrence(node);
}

Result<Recurrence> recurrence_from_json_value(const Json& value) {
  return decode_recurrence(JsonNode::from_json(value));
}

void add_default_recurrence(Json& task_fields) {
  if (!task_fields.is_object() || task_fields.contains("recurrence")) return;
  task_fields["recurrence"] = std::string(kDefaultRecurrenceJson);
}

}  // namespace brindo
