/*
 * Splits a clock text into base and mark; appending and comparing both build on that split.
 */
#include "core/store/clock_marks.h"

namespace brindo {
namespace {

ClockMark mark_of(char digit) {
  switch (digit) {
    case '1':
      return ClockMark::Departure;
    case '2':
      return ClockMark::Arrival;
    case '3':
      return ClockMark::Deletion;
    default:
      return ClockMark::None;
  }
}

std::string_view mark_text(ClockMark mark) {
  switch (mark) {
    case ClockMark::Departure:
      return kDepartureMark;
    case ClockMark::Arrival:
      return kArrivalMark;
    case ClockMark::Deletion:
      return kDeletionMark;
    case ClockMark::None:
      break;
  }
  return {};
}

// A departure sorts before the placement of the same move, which every other word is.
int place_rank(ClockMark mark) { return mark == ClockMark::Departure ? 0 : 1; }

}  // namespace

MarkedClock split_mark(std::string_view clock) {
  // The device id is the last "-" piece; marks follow it.
  const std::size_t dash = clock.rfind('-');
  // The cut is at the first dot after the last dash, so "-0000c0de.1.1" ends its base at "c0de"
  // and loses both marks.
  const std::size_t dot = clock.find('.', dash == std::string_view::npos ? 0 : dash);
  if (dot == std::string_view::npos || dot + 2 > clock.size()) return {clock, ClockMark::None};
  const ClockMark mark = mark_of(clock.back());
  // A longer last piece, such as ".11", is no mark: the whole text stays the base.
  if (mark == ClockMark::None || clock[clock.size() - 2] != '.') return {clock, ClockMark::None};
  return {clock.substr(0, dot), mark};
}

std::string with_mark(std::string_view clock, ClockMark mark) {
  std::string out(split_mark(clock).base);
  out += mark_text(mark);
  return out;
}

int compare_place_words(std::string_view a, std::string_view b) {
  const MarkedClock x = split_mark(a);
  const MarkedClock y = split_mark(b);
  if (const int by_base = x.base.compare(y.base); by_base != 0) return by_base < 0 ? -1 : 1;
  // With equal bases, a departure against an arrival gives 0 - 1 = -1, and an arrival against a
  // plain clock gives 0.
  return place_rank(x.mark) - place_rank(y.mark);
}

}  // namespace brindo
