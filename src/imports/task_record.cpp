/*
 * Reads dates and texts from loosely typed task records, giving nothing where a key is absent or
 * of the wrong type. Reminder and completion times are mostly cut to length, while a due day has
 * to be worked out from a UTC instant: the local zone is asked first, and the hour alone decides
 * when that gives no answer. The sort order of occurrences rests on the same completion times.
 */
#include "imports/task_record.h"

#include "core/base/text.h"
#include "core/time/civil_date.h"
#include "core/time/date_time.h"
#include "core/time/local_zone.h"
#include "imports/source_list.h"

namespace brindo {
namespace {

// From this offset on, local midnight falls at or before noon UTC, where the hour alone misleads.
// At +13, midnight of 11 March is 11:00 UTC on 10 March, which the hour test would leave on the
// 10th.
constexpr std::int64_t kTwelveHoursSeconds = std::int64_t{12} * 3600;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Two decimal digits at `pos`, or nothing.
std::optional<std::uint32_t> two_digits(std::string_view text, std::size_t pos) {
  if (pos + 2 > text.size() || !is_digit(text[pos]) || !is_digit(text[pos + 1]))
    return std::nullopt;
  return static_cast<std::uint32_t>((text[pos] - '0') * 10 + (text[pos + 1] - '0'));
}

// The local date of the instant that "YYYY-MM-DDTHH[:MM[:SS]]" names in UTC, when the local
// zone is twelve or more hours east at that instant; nothing otherwise.
std::optional<std::string> far_east_local_day(std::string_view text, std::uint32_t hour) {
  const auto day = parse_date(text.substr(0, 10));
  if (!day || hour > 23) return std::nullopt;
  // Minutes and seconds start at zero and stay so when missing or out of range, so "T11:75" is
  // taken as 11:00.
  LocalDateTime utc{*day, hour, 0, 0};
  if (text.size() > 13 && text[13] == ':') {
    const auto minute = two_digits(text, 14);
    if (minute && *minute < 60) utc.minute = *minute;
    if (minute && text.size() > 16 && text[16] == ':') {
      const auto second = two_digits(text, 17);
      if (second && *second < 60) utc.second = *second;
    }
  }
  // The offset is looked up for this instant, not for now, so daylight saving in force on that
  // date counts.
  const std::int64_t instant = utc_ms_from_fields(utc);
  const auto offset = local_offset_seconds(instant);
  if (!offset || *offset < kTwelveHoursSeconds) return std::nullopt;
  const auto local = utc_ms_to_local(instant);
  if (!local) return std::nullopt;
  return format_date(local->date);
}

}  // namespace

// The pointer refers into `object` and is valid only while that value lives unchanged.
const std::string* string_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

std::string trimmed_member(const Json& object, std::string_view key) {
  const std::string* text = string_member(object, key);
  if (!text) return {};
  return std::string(trim_white_space(sanitize_utf8(*text)));
}

std::optional<std::string> mstodo_date_time(const Json& date_time) {
  const std::string* text = string_member(date_time, "dateTime");
  if (!text || text->empty()) return std::nullopt;
  const std::string clean = sanitize_utf8(*text);
  // "2024-03-10T22:00:00.0000000" is cut to "2024-03-10T22:00:00", dropping the fraction.
  std::string out(take_code_points(clean, 19));
  const std::string* zone = string_member(date_time, "timeZone");
  if (zone && zone->size() == 3 && lowercase_unicode(*zone) == "utc") out += 'Z';
  return out;
}

std::optional<std::string> mstodo_due_date(const Json& date_time) {
  const std::string* raw = string_member(date_time, "dateTime");
  if (!raw || raw->empty()) return std::nullopt;
  const std::string text = sanitize_utf8(*raw);
  std::string day(take_code_points(text, 10));
  // Thirteen bytes reach just past the hour in "YYYY-MM-DDTHH"; anything shorter has no hour to
  // judge by.
  if (text.size() < 13) return day;
  const auto hour = two_digits(text, 11);
  if (!hour) return day;
  // Must come before the hour test, which would return the earlier day for an hour such as 11.
  if (auto local_day = far_east_local_day(text, *hour)) return local_day;
  // West of UTC, local midnight comes later on the same UTC day: 05:00 at -5. At +2 it is 22:00
  // the day before, so "2024-03-10T22:00:00" gives 2024-03-11.
  if (*hour < 12) return day;
  const auto date = parse_date(day);
  if (!date) return day;
  const auto next = add_days(*date, 1);
  return next ? format_date(*next) : day;
}

std::optional<std::string> completed_date_time(const Json& record) {
  if (!record.is_object()) return std::nullopt;
  const auto it = record.find("completedDateTime");
  if (it == record.end()) return std::nullopt;
  return mstodo_date_time(*it);
}

bool completion_order(const Json& a, const Json& b) {
  // A missing time becomes the empty text, which sorts before every other.
  const std::string key_a = completed_date_time(a).value_or("");
  const std::string key_b = completed_date_time(b).value_or("");
  if (key_a != key_b) return key_a < key_b;
  // False both ways when the two records are alike, as a sort's ordering requires.
  return is_completed_record(a) && !is_completed_record(b);
}

std::vector<Json> value_as_list(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_array()) return std::vector<Json>(value.begin(), value.end());
  // A bare object becomes a list of one, holding a copy.
  return {value};
}

}  // namespace brindo
