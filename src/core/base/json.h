#pragma once
// JSON values on nlohmann-json. Objects keep the order in which keys were added, so results
// whose key order is declared come out in that order.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

using Json = nlohmann::ordered_json;

// Equality of JSON values as this system means it: same type and, for numbers, an integer
// equals only an integer of the same value and a real only a real of the same value (the
// library itself holds 3 == 3.0). Objects compare member by member regardless of order.
bool json_equal(const Json& a, const Json& b);

// The text as a JSON string, or null when absent.
inline Json optional_json(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// Compact text: no spaces; invalid UTF-8 inside strings is replaced by U+FFFD, never thrown.
std::string json_compact(const Json& v);
// Pretty text with two-space indentation, invalid UTF-8 replaced likewise.
std::string json_pretty(const Json& v);

// How a reader keeps a list of at least kCompactByteListMin integers from 0 to 255 (a file's
// bytes sent as numbers): as such a list (a JSON value of 16 bytes per number), or as one
// binary value of those bytes (one byte each). A binary value read this way stands for the list
// of numbers it was read from: JsonNode::from_json gives that list back, so every typed reader
// sees the numbers, and a reader of bytes takes them as they are.
enum class JsonByteLists { kNumbers, kBinary };
inline constexpr std::size_t kCompactByteListMin = 4096;

// Reads JSON text strictly (one value, then only white space), with this system's error texts
// (see json_reader.h), straight into a Json. Objects keep the text's key order; a repeated key
// keeps its last value.
Result<Json> parse_json(std::string_view text, JsonByteLists byte_lists = JsonByteLists::kNumbers);

}  // namespace brindo
