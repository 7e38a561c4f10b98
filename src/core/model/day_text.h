#pragma once
// Days at the front of stored texts. Due dates and start dates are "YYYY-MM-DD"; reminder
// times are that day followed by the rest ("T09:30", sometimes seconds and a zone mark).
// Moving a reminder moves its day and keeps the rest as it is.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/time/civil_date.h"

namespace brindo {

// The day named by the first ten bytes of `text` (all of it when shorter), read strictly as
// "YYYY-MM-DD"; none when they do not read.
std::optional<CivilDate> parse_day(std::string_view text);

// `text` with its leading day moved by `days` (which may be negative) and everything after
// the tenth byte kept. None when the text does not begin with a day (parse_day); fails with
// "date out of range" when the moved day would leave years 1..9999.
[[nodiscard]] Result<std::optional<std::string>> shift_day_text(std::string_view text,
                                                                std::int64_t days);

}  // namespace brindo
