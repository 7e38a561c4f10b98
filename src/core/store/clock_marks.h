#pragma once
// A clock text may end with one mark, "." and a digit, that places words about where a row
// stands among the others of one move made at the clock text before it:
//   ".1" a departure: the row left a shared project for a place the reader may not see;
//   ".2" an arrival: the row came into a shared project (its "deleted" 0 sent again);
//   ".3" a person's deletion, sent as a departure.
// A mark sorts after the clock it ends and before every later clock of any device, since a
// device's next clock differs in its first two pieces. Texts of an earlier build that carry two
// marks ("...-0000c0de.1.1") read as their last one. A share's state taken from its space's
// refusal goes under the departure mark too, just after the share row's newest clock known.

#include <string>
#include <string_view>

namespace brindo {

enum class ClockMark { None, Departure, Arrival, Deletion };

inline constexpr std::string_view kDepartureMark = ".1";
inline constexpr std::string_view kArrivalMark = ".2";
inline constexpr std::string_view kDeletionMark = ".3";

// The departure a row that a shared project's page creates here stands under until a placement
// comes: it stands nowhere, and every clock text is newer.
inline constexpr std::string_view kNeverPlaced = "0";

// The clock text without its mark, and the mark.
struct MarkedClock {
  std::string_view base;
  ClockMark mark = ClockMark::None;
};
MarkedClock split_mark(std::string_view clock);

// `clock`'s base with `mark` appended (none: the base alone): a text never carries two marks.
std::string with_mark(std::string_view clock, ClockMark mark);

// Orders words about a row's place: by the base, then a departure before a placement, which a
// plain clock (a change of the row's place field) and an arrival both are; a departure of the
// same move as a placement is the older word. Negative, zero or positive as strcmp.
int compare_place_words(std::string_view a, std::string_view b);

}  // namespace brindo
