/*
 * Converts a JSON repeat pattern into a Recurrence, field by field. Only an unknown type stops the
 * conversion; every other member that is missing or of the wrong JSON type falls back to a
 * default, because the lookup yields null and the readers accept null.
 */
#include "core/recur/mstodo_pattern.h"

#include "core/base/text.h"

namespace brindo {
namespace {

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A non-negative JSON integer, cut to its lowest 32 bits.
std::optional<std::uint32_t> low_u32(const Json* value) {
  if (value == nullptr) return std::nullopt;
  // The cast keeps the value modulo 2^32, so 4294967297 reads as 1.
  if (value->is_number_unsigned()) return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  if (value->is_number_integer()) {
    const auto v = value->get<std::int64_t>();
    if (v >= 0) return static_cast<std::uint32_t>(v);
  }
  return std::nullopt;
}

}  // namespace

Result<Recurrence> recurrence_from_mstodo(const Json& pattern) {
  const Json* type = member(pattern, "type");
  const std::string type_text =
      type != nullptr && type->is_string() ? type->get<std::string>() : "";
  const std::optional<Kind> kind = kind_from_name(type_text);
  if (!kind) return fail("unknown recurrence type " + quote_debug(type_text));

  Recurrence rule;
  rule.kind = *kind;
  if (const Json* days = member(pattern, "daysOfWeek")) {
    if (days->is_string()) {
      rule.days_of_week.push_back(days->get<std::string>());
    } else if (days->is_array()) {
      for (const Json& day : *days)
        if (day.is_string()) rule.days_of_week.push_back(day.get<std::string>());
    }
  }
  const std::uint32_t interval = low_u32(member(pattern, "interval")).value_or(1);
  // The zero test comes after the cut to 32 bits, so 4294967296, which is cut to 0, also ends up
  // as 1.
  rule.interval = interval == 0 ? 1 : interval;
  rule.day_of_month = low_u32(member(pattern, "dayOfMonth")).value_or(0);
  rule.month = low_u32(member(pattern, "month")).value_or(0);
  // For the other kinds the index stays unset even if the pattern carries one.
  if (rule.kind == Kind::RelativeMonthly || rule.kind == Kind::RelativeYearly) {
    const Json* index = member(pattern, "index");
    if (index != nullptr && index->is_string()) rule.index = index->get<std::string>();
  }
  return rule;
}

}  // namespace brindo
