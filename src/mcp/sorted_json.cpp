/*
 * Rebuilds a Json value as the library type whose objects sort their keys, then lets that type
 * print it. to_sorted recurses through objects and arrays and copies scalars by type; the two
 * writers differ only in the indent they pass to dump.
 */
#include "mcp/sorted_json.h"

#include <nlohmann/json.hpp>

namespace brindo {
namespace {

// nlohmann::json keeps objects in a std::map, whose std::string keys compare byte by byte.
using SortedJson = nlohmann::json;

SortedJson to_sorted(const Json& value) {
  switch (value.type()) {
    case Json::value_t::object: {
      SortedJson out = SortedJson::object();
      for (const auto& [key, member] : value.items()) out[key] = to_sorted(member);
      return out;
    }
    case Json::value_t::array: {
      SortedJson out = SortedJson::array();
      for (const auto& element : value) out.push_back(to_sorted(element));
      return out;
    }
    case Json::value_t::string:
      return value.get_ref<const std::string&>();
    case Json::value_t::boolean:
      return value.get<bool>();
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    // Kept apart from the signed case so that values above 2^63 - 1 are not changed.
    case Json::value_t::number_unsigned:
      return value.get<std::uint64_t>();
    case Json::value_t::number_float:
      return value.get<double>();
    default:
      return nullptr;
  }
}

}  // namespace

std::string sorted_json_compact(const Json& value) {
  // An indent of -1 keeps everything on one line, which the line-based transport needs. The
  // default error handler would throw on invalid UTF-8.
  return to_sorted(value).dump(-1, ' ', false, SortedJson::error_handler_t::replace);
}

std::string sorted_json_pretty(const Json& value) {
  return to_sorted(value).dump(2, ' ', false, SortedJson::error_handler_t::replace);
}

}  // namespace brindo
