/*
 * Keeps a clock of milliseconds and a counter that ticking and merging only move forward, and
 * turns it into text and back.
 */
#include "core/store/hlc.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace brindo {
namespace {

template <class T>
T parse_piece(std::string_view piece) {
  // from_chars takes no plus sign, so one is dropped first: "+12" gives 12, while "12a", "-5" or
  // an overflow gives 0.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return 0;
  for (const char c : piece)
    if (c < '0' || c > '9') return 0;
  T value = 0;
  const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (ec != std::errc() || end != piece.data() + piece.size()) return 0;
  return value;
}

}  // namespace

std::string tick_clock(Hlc& clock, std::int64_t wall_ms, std::string_view device_id) {
  // From 990 with counter 7, wall time 1000 gives 1000 and 0, while wall time 980 gives 990 and 8.
  if (clock.last_ms < wall_ms) {
    clock.last_ms = wall_ms;
    clock.counter = 0;
  } else if (clock.counter >= kCounterLimit - 1) {
    // A full counter moves to the next millisecond, even ahead of the wall clock.
    clock.last_ms += 1;
    clock.counter = 0;
  } else {
    clock.counter += 1;
  }
  return clock_text(clock, device_id);
}

void merge_clock(Hlc& clock, const Hlc& seen) {
  if (seen.last_ms > clock.last_ms ||
      (seen.last_ms == clock.last_ms && seen.counter > clock.counter))
    clock = seen;
}

std::string clock_meta_text(const Hlc& clock) {
  char buf[48];
  // Zero padding makes byte order follow clock order while the numbers fit these widths.
  std::snprintf(buf, sizeof buf, "%013" PRId64 "-%05" PRIu32, clock.last_ms, clock.counter);
  return buf;
}

std::string clock_text(const Hlc& clock, std::string_view device_id) {
  std::string out = clock_meta_text(clock);
  out += '-';
  out += device_id;
  return out;
}

Hlc parse_clock(std::string_view text) {
  Hlc out;
  const auto first_dash = text.find('-');
  out.last_ms = parse_piece<std::int64_t>(text.substr(0, first_dash));
  if (first_dash == std::string_view::npos) return out;
  const auto rest = text.substr(first_dash + 1);
  out.counter = parse_piece<std::uint32_t>(rest.substr(0, rest.find('-')));
  return out;
}

}  // namespace brindo
