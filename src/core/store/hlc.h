#pragma once
// The hybrid logical clock that stamps every field change. It follows the wall time in
// milliseconds; a counter orders ticks within one millisecond or while the wall clock lags.
//
// Clock text: the milliseconds padded with zeros to at least 13 digits, "-", the counter padded
// to at least 5 digits, "-", the device id. Clock texts compare as plain strings. The `meta`
// key `hlc` keeps the first two pieces only (the "meta form").

#include <cstdint>
#include <string>
#include <string_view>

namespace brindo {

struct Hlc {
  std::int64_t last_ms = 0;   // UTC milliseconds of the latest tick or merge
  std::uint32_t counter = 0;  // ticks since last_ms last changed

  friend bool operator==(const Hlc&, const Hlc&) = default;
};

// Clock texts order as their states only while the counter has five digits.
inline constexpr std::uint32_t kCounterLimit = 100000;

// One tick at wall time `wall_ms`: a later wall time moves the clock there with counter 0;
// otherwise the counter grows by one, except that a counter that would reach kCounterLimit
// moves the milliseconds on by one and starts again at 0. The clock never goes backwards and
// its texts keep ordering as plain strings. Gives the clock text of the new state with
// `device_id`.
std::string tick_clock(Hlc& clock, std::int64_t wall_ms, std::string_view device_id);

// Moves `clock` up to `seen` when `seen` is later (milliseconds first, then the counter); never
// moves it back. Nothing is added to the counter: the next tick moves past the merged state.
void merge_clock(Hlc& clock, const Hlc& seen);

// "<13-digit ms>-<5-digit counter>-<device id>" of the state as it is.
std::string clock_text(const Hlc& clock, std::string_view device_id);

// "<13-digit ms>-<5-digit counter>", the form kept under the `meta` key `hlc`.
std::string clock_meta_text(const Hlc& clock);

// Reads the first two "-"-separated pieces of a clock text or of the meta form: the
// milliseconds (signed 64-bit) and the counter (unsigned 32-bit), each optionally starting with
// one "+". A piece that is missing, empty, not all decimal digits or out of range reads as 0;
// pieces after the second are ignored. Never fails.
Hlc parse_clock(std::string_view text);

}  // namespace brindo
