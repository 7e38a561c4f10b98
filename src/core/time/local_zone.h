#pragma once
// Conversions between instants and the local time of the process's time zone (the C
// library's zone, which follows TZ; tests set TZ and every function here re-reads it).
//
// Summer time. A local time can name no instant (the hour skipped when clocks go forward)
// or two (the hour repeated when they go back). local_to_utc_ms decides both explicitly:
//   - a time in the gap is read with the offset in force before the change, so it lands the
//     length of the gap later on the wall clock: 02:30 on the day Berlin goes to summer time
//     is the instant of 03:30 summer time (00:30 UTC);
//   - a time in the overlap is the earlier of its two instants (still summer time): 02:30 on
//     the day Berlin goes back is 00:30 UTC, not 01:30 UTC.
//
// The C library's zone is process-wide: call these from any thread, but do not change TZ
// while another thread converts.

#include <cstdint>
#include <string>

#include "core/base/error.h"
#include "core/base/wall_clock.h"
#include "core/time/civil_date.h"
#include "core/time/date_time.h"

namespace brindo {

// The instant of a local wall-clock time (see above for gaps and overlaps). Fails with "date
// out of range" outside years 1..9999 or when the C library cannot convert.
[[nodiscard]] Result<std::int64_t> local_to_utc_ms(const LocalDateTime& t);

// The instant a reminder time names: a local time through local_to_utc_ms, an instant as is.
[[nodiscard]] Result<std::int64_t> reminder_instant_ms(const ReminderTime& t);

// The local wall-clock time a reminder time names: a local time as is, an instant converted.
[[nodiscard]] Result<LocalDateTime> reminder_local_time(const ReminderTime& t);

// The local wall-clock time of an instant (the part below one second dropped, towards the
// past).
[[nodiscard]] Result<LocalDateTime> utc_ms_to_local(std::int64_t ms);

// The local time's offset from UTC at an instant, in seconds (east positive).
[[nodiscard]] Result<std::int64_t> local_offset_seconds(std::int64_t ms);

// Today's local date by `clock`. An instant the C library cannot convert (never the case for a
// real clock) gives the UTC date, clamped into years 1..9999.
CivilDate local_today(const WallClock& clock);
// The same as "YYYY-MM-DD".
std::string local_today_text(const WallClock& clock);

}  // namespace brindo
