#pragma once
// A map of field changes as an edit receives it (field name -> JSON value), and the type check
// every edited value passes before anything is written.
//
// std::map keeps its keys in ascending byte order, the order in which edits check and write.

#include <map>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"

namespace brindo {

using FieldChanges = std::map<std::string, Json>;

// The members of a JSON object as FieldChanges; anything but an object fails with
// "changes must be an object".
[[nodiscard]] Result<FieldChanges> field_changes_from_json(const Json& object);

enum class FieldValueType {
  Text,        // text
  TextOrNull,  // text or null
  Flag,        // true, false, 0 or 1
  Number,      // any number
};

// Fails, naming the field, when `value` is not of `type`: "<owner> field <field> needs text",
// "... needs text or null", "... needs true or false", "... needs a number". `owner` is the
// word for the edited item ("task", "project").
[[nodiscard]] Status check_field_value(std::string_view owner, std::string_view field,
                                       FieldValueType type, const Json& value);

}  // namespace brindo
