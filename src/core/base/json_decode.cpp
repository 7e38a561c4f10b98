/*
 * Turns parsed JSON nodes into typed C++ values, or into an error that names the value found and
 * what was expected. Each decoder checks the node's type first, and builds its failure through
 * json_custom_error, which adds the node's position. decode_struct drives the decoding of records:
 * it walks the members in text order, hands each known one to its field's reader, and only then
 * looks for absent required fields.
 */
#include "core/base/json_decode.h"

#include <limits>
#include <vector>

#include "core/base/text.h"

namespace brindo {
namespace {

std::string float_text(double d) {
  std::string s = Json(d).dump();
  // A real printed with neither point nor exponent gets ".0", so that the message can't be
  // mistaken for one about an integer.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

Error invalid_value(const JsonNode& node, std::string_view expected) {
  return json_custom_error(
      node, "invalid value: " + json_unexpected(node) + ", expected " + std::string(expected));
}

template <class T>
Result<T> decode_unsigned(const JsonNode& node, std::string_view name) {
  if (node.type == JsonNode::Type::Uint) {
    // For a u8 the limit is 255, so 300 gives "invalid value: integer `300`, expected u8" instead
    // of being cut to 44 by the cast.
    if (node.uint_value > std::numeric_limits<T>::max()) return fail(invalid_value(node, name));
    return static_cast<T>(node.uint_value);
  }
  // The type is a number but out of range, so -1 is reported as an invalid value, not an invalid
  // type.
  if (node.type == JsonNode::Type::Int) return fail(invalid_value(node, name));
  return fail(json_invalid_type(node, name));
}

}  // namespace

std::string json_unexpected(const JsonNode& node) {
  switch (node.type) {
    case JsonNode::Type::Null:
      return "null";
    case JsonNode::Type::Bool:
      return node.boolean ? "boolean `true`" : "boolean `false`";
    case JsonNode::Type::Int:
      return "integer `" + std::to_string(node.int_value) + "`";
    case JsonNode::Type::Uint:
      return "integer `" + std::to_string(node.uint_value) + "`";
    case JsonNode::Type::Float:
      return "floating point `" + float_text(node.float_value) + "`";
    case JsonNode::Type::String:
      return "string " + quote_debug(node.text);
    case JsonNode::Type::Array:
      return "sequence";
    case JsonNode::Type::Object:
      return "map";
  }
  return "null";
}

Error json_custom_error(const JsonNode& node, std::string_view reason) {
  return Error(json_error_text(reason, node.type_error_pos()));
}

Error json_invalid_type(const JsonNode& node, std::string_view expected) {
  return json_custom_error(
      node, "invalid type: " + json_unexpected(node) + ", expected " + std::string(expected));
}

Result<std::string> decode_string(const JsonNode& node) {
  if (node.type != JsonNode::Type::String) return fail(json_invalid_type(node, "a string"));
  return node.text;
}

Result<bool> decode_bool(const JsonNode& node) {
  if (node.type != JsonNode::Type::Bool) return fail(json_invalid_type(node, "a boolean"));
  return node.boolean;
}

Result<std::int64_t> decode_i64(const JsonNode& node) {
  if (node.type == JsonNode::Type::Int) return node.int_value;
  if (node.type == JsonNode::Type::Uint) {
    // Checked before the cast: 9223372036854775808 is a valid Uint but one more than an i64 can
    // hold.
    if (node.uint_value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return fail(invalid_value(node, "i64"));
    return static_cast<std::int64_t>(node.uint_value);
  }
  return fail(json_invalid_type(node, "i64"));
}

Result<std::uint64_t> decode_u64(const JsonNode& node) {
  return decode_unsigned<std::uint64_t>(node, "u64");
}
Result<std::uint32_t> decode_u32(const JsonNode& node) {
  return decode_unsigned<std::uint32_t>(node, "u32");
}
Result<std::uint8_t> decode_u8(const JsonNode& node) {
  return decode_unsigned<std::uint8_t>(node, "u8");
}

Result<std::vector<std::string>> decode_string_list(const JsonNode& node) {
  if (node.type != JsonNode::Type::Array) return fail(json_invalid_type(node, "a sequence"));
  std::vector<std::string> out;
  out.reserve(node.items.size());
  for (const JsonNode& item : node.items) out.push_back(BRINDO_TRY(decode_string(item)));
  return out;
}

Result<std::size_t> decode_variant(const JsonNode& node, std::span<const std::string_view> names) {
  if (node.type != JsonNode::Type::String) return fail(json_invalid_type(node, "a string"));
  for (std::size_t i = 0; i < names.size(); ++i)
    if (node.text == names[i]) return i;
  std::string reason = "unknown variant `" + node.text + "`, expected ";
  if (names.size() == 1) {
    ((reason += '`') += names[0]) += '`';
  } else {
    reason += "one of ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) reason += ", ";
      ((reason += '`') += names[i]) += '`';
    }
  }
  return fail(json_custom_error(node, reason));
}

Status decode_struct(const JsonNode& node, std::string_view expected,
                     std::initializer_list<JsonField> fields) {
  if (node.type != JsonNode::Type::Object) return fail(json_invalid_type(node, expected));
  // One flag per entry of `fields`, at the same index; it serves both the duplicate check and the
  // search for missing members.
  std::vector<bool> seen(fields.size(), false);
  for (std::size_t m = 0; m < node.items.size(); ++m) {
    const auto& [key, key_end] = node.keys[m];
    std::size_t f = 0;
    for (const auto& field : fields) {
      if (field.name == key) break;
      ++f;
    }
    // The search ran off the end, so the member is unknown; its value is not looked at, and a
    // repeated unknown key is no error.
    if (f == fields.size()) continue;
    // Tested before the value is read, so a repeat fails even if its value is bad. In
    // {"kind":1,"kind":2} the error points at column 16, the closing quote of the second key.
    if (seen[f]) return fail(json_error_text("duplicate field `" + key + "`", key_end));
    seen[f] = true;
    BRINDO_TRY(fields.begin()[f].read(node.items[m]));
  }
  std::size_t f = 0;
  for (const auto& field : fields) {
    // An absent optional field is simply passed over: its `read` is not called, so whatever it
    // would have filled keeps its earlier value.
    if (field.required && !seen[f])
      return fail(json_error_text("missing field `" + std::string(field.name) + "`", node.end));
    ++f;
  }
  return {};
}

}  // namespace brindo
