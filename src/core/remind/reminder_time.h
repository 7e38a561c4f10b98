#pragma once
// Reading a stored `reminder_at` as the instant it names, and the RFC 3339 text of the time of
// the last reminder check. Every reminder comparison is between instants (UTC milliseconds),
// never between local wall-clock values.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/store/sqlite.h"
#include "core/time/date_time.h"

namespace brindo {

// The instant of a `reminder_at` text, or nullopt when it names none (such a reminder never
// fires). White space at both ends is ignored. Accepted:
//   - RFC 3339 with seconds and "Z" or an offset, an optional fraction, and "T", "t" or a
//     blank between date and time ("2025-03-01T08:00:00Z", "2025-03-01 09:00:00+01:00");
//   - local wall-clock times "YYYY-MM-DDTHH:MM:SS", "YYYY-MM-DDTHH:MM" and
//     "YYYY-MM-DD HH:MM", read in the process's time zone. A time repeated when clocks go back
//     is its earlier instant; a time skipped when they go forward names none.
// A bare date, or a blank separator with seconds and no offset, names none.
std::optional<UtcInstant> reminder_instant(std::string_view text);

// The text of a task column as read; nullopt for NULL and for values of other types (rows
// arrive by sync, so a column may hold something other than text).
std::optional<std::string> stored_text(const SqlValue& value);

// Strict RFC 3339 (seconds, then "Z" or an offset, required); nullopt for anything else. The
// fraction is kept to the millisecond.
std::optional<UtcInstant> parse_rfc3339_instant(std::string_view text);

// RFC 3339 in UTC with the zero offset written "+00:00", and ".mmm" only when the instant is
// not on a whole second: "2026-03-05T07:08:09.250+00:00". Fails with "date out of range"
// outside years 1..9999.
[[nodiscard]] Result<std::string> format_check_time(UtcInstant at);

}  // namespace brindo
