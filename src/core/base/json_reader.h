#pragma once
// A strict JSON reader that remembers where each value stands, so that typed readers built on
// it (json_decode.h) can report errors in one form across the whole system:
//   "<reason> at line <L> column <C>"
// with the line counted from 1 and the column in bytes from the start of the line. Reasons are
// "EOF while parsing a value", "expected value", "trailing characters", "recursion limit
// exceeded", "key must be a string", "expected `:`", "expected `,` or `}`", and the like.
// Nesting deeper than 127 levels is refused. Invalid UTF-8 inside strings becomes U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"

namespace brindo {

struct JsonPos {
  std::size_t line = 1;
  std::size_t column = 0;
};

// "<reason> at line <L> column <C>"; the reason alone for a position with line 0 (the
// position of a node made from an already parsed value, see JsonNode::from_json).
std::string json_error_text(std::string_view reason, JsonPos pos);

class JsonNode {
 public:
  enum class Type { Null, Bool, Int, Uint, Float, String, Array, Object };

  Type type = Type::Null;
  bool boolean = false;
  std::int64_t int_value = 0;    // Type::Int: negative integers
  std::uint64_t uint_value = 0;  // Type::Uint: non-negative integers
  double float_value = 0;        // Type::Float
  std::string text;              // Type::String
  std::vector<JsonNode> items;   // Type::Array items, or Type::Object member values
  // Type::Object member keys, parallel to `items`; a repeated key stays repeated.
  std::vector<std::pair<std::string, JsonPos>> keys;  // key and the position just after it

  JsonPos begin;  // position just before the value's first byte
  JsonPos end;    // position of the value's last byte

  // Where a type error about this value is reported: after a scalar, before a container.
  JsonPos type_error_pos() const {
    return type == Type::Array || type == Type::Object ? begin : end;
  }

  // The value as a Json (a repeated key keeps its last value).
  Json to_json() const&;
  // The same, taking the node's texts instead of copying them.
  Json to_json() &&;

  // A node for an already parsed value, so that the typed readers of json_decode.h serve it
  // too. Such nodes carry no position: errors about them are the reason alone, without
  // " at line L column C". A binary value reads as the list of its bytes as numbers (the list
  // it was read from, JsonByteLists); discarded values read as null.
  static JsonNode from_json(const Json& value);
};

// Reads one value that must fill the whole text but for trailing white space (blanks, tabs,
// carriage returns and line feeds).
Result<JsonNode> read_json(std::string_view text);

// Reads one value from the start of `text`; `end` receives the offset just after it.
Result<JsonNode> read_json_prefix(std::string_view text, std::size_t& end);

// The same reading straight into a Json, without positions (parse_json).
Result<Json> read_json_value(std::string_view text, JsonByteLists byte_lists);

// Fails with "trailing characters at ..." when anything but white space follows `offset`.
Status check_json_trailing(std::string_view text, std::size_t offset);

}  // namespace brindo
