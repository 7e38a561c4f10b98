/*
 * Maps values between JSON and SQL, and gets the normal form by sending a value through both
 * directions in turn. The two public readers share one helper and differ only in its flag for
 * whole reals. Arrays and objects become text on the way in and stay text on the way back.
 */
#include "core/store/value.h"

#include <cmath>
#include <limits>

#include "core/base/text.h"

namespace brindo {

SqlValue json_to_sql(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      return std::monostate{};
    case Json::value_t::boolean:
      return std::int64_t{value.get<bool>() ? 1 : 0};
    case Json::value_t::number_integer:
      return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // 2^63 - 1 is the last value kept exactly; from 2^63 on the double may round.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return static_cast<std::int64_t>(u);
      return static_cast<double>(u);
    }
    case Json::value_t::number_float:
      return value.get<double>();
    case Json::value_t::string:
      return value.get<std::string>();
    case Json::value_t::array:
    case Json::value_t::object:
    case Json::value_t::binary:
      return json_compact(value);
  }
  return std::monostate{};
}

namespace {

Json sql_to_json_with(const SqlValue& value, bool whole_reals_as_integers) {
  switch (value.index()) {
    case 1:
      return std::get<std::int64_t>(value);
    case 2: {
      const double d = std::get<double>(value);
      if (!std::isfinite(d)) return nullptr;
      // Doubles hold whole numbers exactly up to 2^53, about 9.007e15, so below this limit the
      // cast loses nothing.
      if (whole_reals_as_integers && std::trunc(d) == d && std::fabs(d) < 9e15)
        return static_cast<std::int64_t>(d);
      return d;
    }
    case 3:
      return sanitize_utf8(std::get<std::string>(value));
    default:
      return nullptr;
  }
}

}  // namespace

Json sql_to_json(const SqlValue& value) { return sql_to_json_with(value, false); }

Json sql_to_normal_json(const SqlValue& value) { return sql_to_json_with(value, true); }

Json normal_form(const Json& value) { return sql_to_normal_json(json_to_sql(value)); }

}  // namespace brindo
