/*
 * Turns reminder text into local fields or an absolute instant, and turns fields and instants back
 * into text. Parsing moves a forward-only cursor over the text, leaves the day to make_date, and
 * calls utc_ms_from_fields only when a zone mark follows. Formatting an instant runs the other
 * way, through utc_fields_from_ms. The process's time zone is never consulted here.
 */
#include "core/time/date_time.h"

#include <cstdio>

#include "core/base/text.h"

namespace brindo {
namespace {

// A small cursor over the text; every reader returns false on a mismatch.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ == text_.size(); }
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  bool eat(char c) {
    // At the end peek() gives '\0', which a NUL byte in the text gives too, so at_end() has to
    // tell them apart.
    if (peek() != c || at_end()) return false;
    ++pos_;
    return true;
  }
  // On failure the digits already read stay consumed and `out` holds a partial value, so callers
  // give up rather than retry.
  bool digits(std::size_t count, std::int64_t& out) {
    out = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = peek();
      if (at_end() || c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
      ++pos_;
    }
    return true;
  }
  // One or more digits, at most `max`; the value of the first three as milliseconds.
  bool fraction_ms(std::size_t max, std::int64_t& ms) {
    ms = 0;
    std::size_t n = 0;
    while (!at_end() && peek() >= '0' && peek() <= '9') {
      if (n < 3) ms = ms * 10 + (peek() - '0');
      ++n;
      ++pos_;
    }
    if (n == 0 || n > max) return false;
    // Scales short fractions up: ".5" reads as 5 and becomes 500, while ".1239" has already
    // stopped at 123.
    for (std::size_t i = n; i < 3; ++i) ms *= 10;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

Result<ReminderTime> parse_reminder_time(std::string_view text) {
  const auto bad = [&] { return fail("not a reminder time: " + quote_debug(text)); };
  Scanner s(text);
  std::int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, frac = 0;
  if (!s.digits(4, y) || !s.eat('-') || !s.digits(2, mo) || !s.eat('-') || !s.digits(2, d))
    return bad();
  if (!s.eat('T') && !s.eat('t') && !s.eat(' ')) return bad();
  if (!s.digits(2, h) || !s.eat(':') || !s.digits(2, mi)) return bad();
  if (s.eat(':')) {
    if (!s.digits(2, sec)) return bad();
    if (s.eat('.') && !s.fraction_ms(9, frac)) return bad();
  }
  auto date = make_date(y, mo, d);
  // digits() accepts no sign, so the fields cannot be negative and upper bounds are enough.
  if (!date || h > 23 || mi > 59 || sec > 59) return bad();
  const LocalDateTime local{*date, static_cast<std::uint32_t>(h), static_cast<std::uint32_t>(mi),
                            static_cast<std::uint32_t>(sec)};
  if (s.at_end()) return ReminderTime{local};

  std::int64_t offset_minutes = 0;
  if (s.eat('Z') || s.eat('z')) {
    offset_minutes = 0;
  } else {
    // The sign is read before eat() moves the cursor past it.
    const char sign = s.peek();
    if (!s.eat('+') && !s.eat('-')) return bad();
    std::int64_t oh = 0, om = 0;
    if (!s.digits(2, oh) || !s.eat(':') || !s.digits(2, om) || oh > 23 || om > 59) return bad();
    offset_minutes = (oh * 60 + om) * (sign == '-' ? -1 : 1);
  }
  if (!s.at_end()) return bad();
  // An offset east of UTC is subtracted: 09:30+02:00 is 07:30 UTC. Only the written date was
  // range-checked, so near either end of the range the instant can fall just outside it.
  return ReminderTime{UtcInstant{utc_ms_from_fields(local) - offset_minutes * 60'000 + frac}};
}

std::int64_t utc_ms_from_fields(const LocalDateTime& t) {
  return days_since_epoch(t.date) * kMsPerDay +
         (std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 + t.second) * 1000;
}

Result<LocalDateTime> utc_fields_from_ms(std::int64_t ms) {
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  // Division truncates towards zero, so instants before 1970 need a step back: -1 ms gives day 0
  // and rest -1, corrected to day -1 and 86,399,999, which is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  const CivilDate date = BRINDO_TRY(date_from_days(days));
  const std::int64_t secs = rest / 1000;
  return LocalDateTime{date, static_cast<std::uint32_t>(secs / 3600),
                       static_cast<std::uint32_t>(secs / 60 % 60),
                       static_cast<std::uint32_t>(secs % 60)};
}

std::string format_rfc3339_utc(std::int64_t ms) {
  static const std::int64_t kFirst = utc_ms_from_fields({{kMinYear, 1, 1}, 0, 0, 0});
  static const std::int64_t kLast = utc_ms_from_fields({{kMaxYear, 12, 31}, 23, 59, 59});
  // Clamping first guarantees that the conversion below succeeds, so its result can be
  // dereferenced unchecked.
  const std::int64_t clamped = ms < kFirst ? kFirst : ms > kLast ? kLast : ms;
  const LocalDateTime t = *utc_fields_from_ms(clamped);
  char text[64];
  std::snprintf(text, sizeof text, "%sT%02u:%02u:%02uZ", format_date(t.date).c_str(), t.hour,
                t.minute, t.second);
  return text;
}

std::string format_reminder_time(const LocalDateTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%sT%02u:%02u", format_date(t.date).c_str(), t.hour, t.minute);
  return text;
}

std::string format_date_time(const LocalDateTime& t, char time_separator) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %02u%c%02u%c%02u", format_date(t.date).c_str(), t.hour,
                time_separator, t.minute, time_separator, t.second);
  return text;
}

}  // namespace brindo
