#include "core/remind/reminder_time.h"

#include <cstdio>
#include <variant>

#include "core/base/text.h"
#include "core/time/local_zone.h"

namespace brindo {
namespace {

constexpr std::size_t kMinutesLength = 16;  // "YYYY-MM-DDTHH:MM"
constexpr std::size_t kSecondsLength = 19;  // "YYYY-MM-DDTHH:MM:SS"
constexpr std::size_t kSeparatorAt = 10;

// The three local layouts a reminder time may have; the fraction and "t" are RFC 3339 only.
bool is_local_layout(std::string_view text) {
  const char sep = text[kSeparatorAt];
  if (text.size() == kMinutesLength) return sep == 'T' || sep == ' ';
  return text.size() == kSecondsLength && sep == 'T';
}

}  // namespace

std::optional<std::string> stored_text(const SqlValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  return std::nullopt;
}

std::optional<UtcInstant> parse_rfc3339_instant(std::string_view text) {
  auto read = parse_reminder_time(text);
  if (!read) return std::nullopt;
  const auto* instant = std::get_if<UtcInstant>(&*read);
  // RFC 3339 requires the seconds, which the general reader leaves optional.
  if (instant == nullptr || text.size() <= kMinutesLength || text[kMinutesLength] != ':')
    return std::nullopt;
  return *instant;
}

std::optional<UtcInstant> reminder_instant(std::string_view text) {
  if (!is_valid_utf8(text)) return std::nullopt;
  const std::string_view trimmed = trim_white_space(text);
  if (auto instant = parse_rfc3339_instant(trimmed)) return instant;

  auto read = parse_reminder_time(trimmed);
  if (!read) return std::nullopt;
  const auto* local = std::get_if<LocalDateTime>(&*read);
  if (local == nullptr || !is_local_layout(trimmed)) return std::nullopt;
  auto ms = local_to_utc_ms(*local);
  if (!ms) return std::nullopt;
  // A time in the hour skipped when clocks go forward does not come back unchanged.
  auto back = utc_ms_to_local(*ms);
  if (!back || *back != *local) return std::nullopt;
  return UtcInstant{*ms};
}

Result<std::string> format_check_time(UtcInstant at) {
  const LocalDateTime t = BRINDO_TRY(utc_fields_from_ms(at.ms));
  const auto millis = static_cast<unsigned>(((at.ms % 1000) + 1000) % 1000);
  std::string text = format_date(t.date);
  char rest[32];
  std::snprintf(rest, sizeof rest, "T%02u:%02u:%02u", t.hour, t.minute, t.second);
  text += rest;
  if (millis != 0) {
    std::snprintf(rest, sizeof rest, ".%03u", millis);
    text += rest;
  }
  text += "+00:00";
  return text;
}

}  // namespace brindo
