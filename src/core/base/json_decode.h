#pragma once
// Typed reading of JsonNode values with this system's error texts, all ending in
// " at line <L> column <C>":
//   "invalid type: integer `3`, expected a string"      a value of the wrong JSON type
//   "invalid value: integer `-1`, expected u32"         a number outside the wanted range
//   "missing field `kind`" / "duplicate field `kind`"   records (decode_struct)
//   "unknown variant `Daily`, expected one of `daily`, `weekly`"
// Values are named as null, boolean `true`, integer `3`, floating point `2.5`, string "x",
// sequence and map.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json_reader.h"

namespace brindo {

// How a value is named in "invalid type" messages.
std::string json_unexpected(const JsonNode& node);

Error json_invalid_type(const JsonNode& node, std::string_view expected);
Error json_custom_error(const JsonNode& node, std::string_view reason);

Result<std::string> decode_string(const JsonNode& node);
Result<bool> decode_bool(const JsonNode& node);
Result<std::int64_t> decode_i64(const JsonNode& node);
Result<std::uint64_t> decode_u64(const JsonNode& node);
Result<std::uint32_t> decode_u32(const JsonNode& node);
Result<std::uint8_t> decode_u8(const JsonNode& node);
// An array of strings; the first element of another type fails the whole list.
Result<std::vector<std::string>> decode_string_list(const JsonNode& node);

// A string that must be one of `names`; gives its index.
Result<std::size_t> decode_variant(const JsonNode& node, std::span<const std::string_view> names);

// One member of a record: its name, whether it must be present, and what reads its value.
struct JsonField {
  std::string_view name;
  bool required;
  std::function<Status(const JsonNode&)> read;
};

// Reads an object as a record described by `fields`, in the order of the text: the first
// repeated known member fails with "duplicate field", unknown members are passed over, and a
// required member that is absent fails with "missing field" (the first in `fields` order).
// A value that is not an object fails with "invalid type: …, expected <expected>".
Status decode_struct(const JsonNode& node, std::string_view expected,
                     std::initializer_list<JsonField> fields);

}  // namespace brindo
