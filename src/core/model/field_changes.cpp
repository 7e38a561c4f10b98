/*
 * Turns a JSON object into an ordered field map and checks single values against an expected type.
 * The check converts nothing: a flag given as true stays a boolean.
 */
#include "core/model/field_changes.h"

namespace brindo {

Result<FieldChanges> field_changes_from_json(const Json& object) {
  if (!object.is_object()) return fail("changes must be an object");
  FieldChanges changes;
  for (const auto& [key, value] : object.items()) changes[key] = value;
  return changes;
}

namespace {

// The integer test comes first, so 1.0 is refused although it compares equal to 1.
bool is_flag(const Json& value) {
  if (value.is_boolean()) return true;
  if (!value.is_number_integer()) return false;
  return value == 0 || value == 1;
}

}  // namespace

Status check_field_value(std::string_view owner, std::string_view field, FieldValueType type,
                         const Json& value) {
  // A fitting value returns from inside the switch; past it, this holds the wording for the error.
  std::string_view needs;
  switch (type) {
    case FieldValueType::Text:
      if (value.is_string()) return {};
      needs = "text";
      break;
    case FieldValueType::TextOrNull:
      if (value.is_string() || value.is_null()) return {};
      needs = "text or null";
      break;
    case FieldValueType::Flag:
      if (is_flag(value)) return {};
      needs = "true or false";
      break;
    case FieldValueType::Number:
      if (value.is_number()) return {};
      needs = "a number";
      break;
  }
  return fail(std::string(owner) + " field " + std::string(field) + " needs " + std::string(needs));
}

}  // namespace brindo
