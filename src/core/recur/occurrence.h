#pragma once
// The dates a repeat rule gives. Pure functions of their arguments: nothing here reads the
// clock, so "the next date" is always computed from the day passed in.
//
// Weeks begin on Sunday. The step n is the rule's interval, or 1 when the interval is 0.
// Index names select in a month: "first" days 1-7, "second" 8-14, "third" 15-21, "fourth"
// 22-28, "last" the month's last such weekday; they are compared exactly, in lower case.

#include <cstdint>
#include <string_view>

#include "core/base/error.h"
#include "core/recur/recurrence.h"
#include "core/time/civil_date.h"

namespace brindo {

// The weekday of a full English name, ignoring ASCII case ("Monday", "MONDAY"); anything else
// ("mon" included) fails with "bad weekday " followed by the name as passed in.
[[nodiscard]] Result<Weekday> parse_weekday(std::string_view name);

// Day `day` of the month, cut to the month's length, 0 read as 1. Fails with "bad month " and
// the number for a month outside 1..12, and "date out of range" outside years 1..9999.
[[nodiscard]] Result<CivilDate> date_in_month(std::int64_t year, std::uint32_t month,
                                              std::uint32_t day);

// The day that `index` selects among the month's `weekday`s. Fails with "bad index " and the
// text for an index other than the five names, and like date_in_month for the month.
[[nodiscard]] Result<CivilDate> nth_weekday_in_month(std::int64_t year, std::uint32_t month,
                                                     Weekday weekday, std::string_view index);

// The next date of the series after `date` (always later). Errors: "bad weekday <name>" for a
// weekday name that does not read, "bad index <text>" for an unknown index (the texts as
// stored), "bad month <n>" for a yearly rule whose month is outside 0..12, and "date out of
// range" when the result would lie after 9999-12-31 (an enormous interval).
[[nodiscard]] Result<CivilDate> next_occurrence(const Recurrence& rule, const CivilDate& date);

// The first date on or after `date` that fits the rule, looking at most 399 days ahead;
// `date` itself when none fits (or for a daily rule). Never fails. Unlike next_occurrence,
// unreadable weekday names are skipped, an unknown index fits every day, an unset index fits
// any day, and a dayOfMonth or month of 0 fits no day. The interval plays no part.
CivilDate first_occurrence_from(const Recurrence& rule, const CivilDate& date);

// `date`'s day equals the smaller of `day_of_month` and the month's length (0 fits no day).
bool day_of_month_matches(std::uint32_t day_of_month, const CivilDate& date);

// Whether `date` lies in the part of the month the rule's index selects (see above); no index
// and an unknown one fit every day; "last" fits when a week later is another month.
bool index_matches(const Recurrence& rule, const CivilDate& date);

}  // namespace brindo
