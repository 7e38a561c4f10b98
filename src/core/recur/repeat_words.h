#pragma once
// A repeat rule's short English form, in both directions: "every 2 weeks on mon, thu" for the
// user, and words such as "weekdays", "every other week on tuesday" or "monthly on the last
// friday" typed by an assistant.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/recur/recurrence.h"
#include "core/time/civil_date.h"

namespace brindo {

// The examples every error of parse_recurrence_text ends with.
inline constexpr std::string_view kRepeatWordsHint =
    "say e.g. daily, weekdays, weekly on mon and thu, every 2 weeks, monthly, monthly on the "
    "15th, monthly on the last friday, yearly";

// "every day", "every 3 days", "every week on mon, thu" (weekly days cut to three bytes, on a
// character boundary), "every 0 months". Only the kind, the interval and a weekly rule's days
// show. Never fails.
std::string recurrence_text(const Recurrence& rule);

// The full weekday name that a lower-case word abbreviates once its trailing "s"es are gone
// ("mon", "tues", "thurs", "weds", "mondays"); nothing for fewer than three letters left or no
// match.
std::optional<std::string_view> weekday_from_prefix(std::string_view word);

// Reads repeat words ("daily", "every 3 days", "weekdays", "weekly on mon and thu", "every
// other week on tuesday", "biweekly", "monthly on the 15th", "monthly on the last friday",
// "quarterly", "yearly", ...), ignoring case and surrounding white space. What the words
// leave open is taken from `reference`: the day of the month of absolute monthly and yearly
// rules, and the month of yearly ones. The interval is never 0 and days are full lower-case
// names. Failure: "cannot read the repeat " + the text as passed, in double quotes with
// escapes, + ": " + kRepeatWordsHint.
[[nodiscard]] Result<Recurrence> parse_recurrence_text(std::string_view text,
                                                       const CivilDate& reference);

}  // namespace brindo
