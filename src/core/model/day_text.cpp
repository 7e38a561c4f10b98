/*
 * Reads and moves the calendar day at the front of a stored text; only the first ten bytes are
 * interpreted.
 */
#include "core/model/day_text.h"

namespace brindo {

std::optional<CivilDate> parse_day(std::string_view text) {
  auto day = parse_date(text.substr(0, 10));
  if (!day) return std::nullopt;
  return *day;
}

Result<std::optional<std::string>> shift_day_text(std::string_view text, std::int64_t days) {
  const auto day = parse_day(text);
  if (!day) return std::optional<std::string>();
  const CivilDate moved = BRINDO_TRY(add_days(*day, days));
  std::string out = format_date(moved);
  // "2024-01-31T09:30" moved by 1 gives "2024-02-01T09:30".
  if (text.size() > 10) out.append(text.substr(10));
  return std::optional<std::string>(std::move(out));
}

}  // namespace brindo
