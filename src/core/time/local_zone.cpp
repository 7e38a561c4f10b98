#include "core/time/local_zone.h"

#include <ctime>
#include <mutex>

namespace brindo {
namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// The local fields and offset of the second `secs`, from the C library.
bool local_fields(std::int64_t secs, std::tm& out) {
  const auto t = static_cast<std::time_t>(secs);
  if (static_cast<std::int64_t>(t) != secs) return false;
  return localtime_r(&t, &out) != nullptr;
}

bool same_fields(const std::tm& tm, const LocalDateTime& t) {
  return std::int64_t{tm.tm_year} + 1900 == t.date.year &&
         static_cast<std::uint32_t>(tm.tm_mon + 1) == t.date.month &&
         static_cast<std::uint32_t>(tm.tm_mday) == t.date.day &&
         static_cast<std::uint32_t>(tm.tm_hour) == t.hour &&
         static_cast<std::uint32_t>(tm.tm_min) == t.minute &&
         static_cast<std::uint32_t>(tm.tm_sec) == t.second;
}

// glibc's tzset() frees and copies the zone's names under a lock of its own that ThreadSanitizer
// cannot see, and the program's threads (reminders, backups, commands) read the local time at
// the same moments: they take turns here, which also keeps a change of zone from landing between
// the reads of one call.
std::mutex& zone_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

Result<std::int64_t> local_offset_seconds(std::int64_t ms) {
  const std::lock_guard lock(zone_mutex());
  tzset();
  std::tm tm{};
  if (!local_fields(floor_div(ms, 1000), tm)) return fail("date out of range");
  return static_cast<std::int64_t>(tm.tm_gmtoff);
}

Result<std::int64_t> local_to_utc_ms(const LocalDateTime& t) {
  if (!is_valid_date(t.date) || t.hour > 23 || t.minute > 59 || t.second > 59)
    return fail("date out of range");
  const std::lock_guard lock(zone_mutex());
  tzset();
  // The wall-clock fields read as if they were UTC; the real instant lies within a day of it.
  const std::int64_t naive = utc_ms_from_fields(t) / 1000;
  std::tm before{}, after{};
  if (!local_fields(naive - 86'400, before) || !local_fields(naive + 86'400, after))
    return fail("date out of range");
  // Offsets in force around the time: the one before a change comes first, so that a gap is
  // read with it. Each candidate is kept when it gives back the same wall-clock fields.
  const std::int64_t offsets[] = {before.tm_gmtoff, after.tm_gmtoff};
  bool found = false;
  std::int64_t best = 0;
  for (const std::int64_t offset : offsets) {
    const std::int64_t candidate = naive - offset;
    std::tm check{};
    if (!local_fields(candidate, check) || !same_fields(check, t)) continue;
    if (!found || candidate < best) best = candidate;
    found = true;
  }
  if (!found) best = naive - offsets[0];  // in the gap
  return best * 1000;
}

Result<std::int64_t> reminder_instant_ms(const ReminderTime& t) {
  if (const auto* instant = std::get_if<UtcInstant>(&t)) return instant->ms;
  return local_to_utc_ms(std::get<LocalDateTime>(t));
}

Result<LocalDateTime> reminder_local_time(const ReminderTime& t) {
  if (const auto* local = std::get_if<LocalDateTime>(&t)) return *local;
  return utc_ms_to_local(std::get<UtcInstant>(t).ms);
}

Result<LocalDateTime> utc_ms_to_local(std::int64_t ms) {
  const std::lock_guard lock(zone_mutex());
  tzset();
  std::tm tm{};
  if (!local_fields(floor_div(ms, 1000), tm)) return fail("date out of range");
  const CivilDate date =
      BRINDO_TRY(make_date(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday));
  return LocalDateTime{date, static_cast<std::uint32_t>(tm.tm_hour),
                       static_cast<std::uint32_t>(tm.tm_min),
                       static_cast<std::uint32_t>(tm.tm_sec)};
}

CivilDate local_today(const WallClock& clock) {
  const std::int64_t now = clock.now_ms();
  if (auto local = utc_ms_to_local(now)) return local->date;
  const std::int64_t days = floor_div(now, kMsPerDay);
  if (auto date = date_from_days(days)) return *date;
  return days < 0 ? CivilDate{kMinYear, 1, 1} : CivilDate{kMaxYear, 12, 31};
}

std::string local_today_text(const WallClock& clock) { return format_date(local_today(clock)); }

}  // namespace brindo
