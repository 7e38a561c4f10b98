#pragma once
// A task's repeat rule and its one JSON form, stored as text in the `recurrence` column of
// `tasks`, e.g. {"kind":"weekly","interval":2,"daysOfWeek":["monday"]}.
//
// The readers check types, not ranges: a day of 40, a month of 13 or an unknown weekday name
// read and write back unchanged; occurrence.h decides what such a rule gives.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_reader.h"

namespace brindo {

enum class Kind : std::uint8_t {
  Daily,
  Weekly,
  AbsoluteMonthly,
  RelativeMonthly,
  AbsoluteYearly,
  RelativeYearly,
};

// The JSON names, in declaration order: "daily", "weekly", "absoluteMonthly",
// "relativeMonthly", "absoluteYearly", "relativeYearly".
inline constexpr std::array<std::string_view, 6> kKindNames = {
    "daily", "weekly", "absoluteMonthly", "relativeMonthly", "absoluteYearly", "relativeYearly"};

std::string_view kind_name(Kind kind);
// The kind named exactly (case matters) `name`, or nothing.
std::optional<Kind> kind_from_name(std::string_view name);

struct Recurrence {
  Kind kind = Kind::Daily;
  std::uint32_t interval = 1;             // 0 is kept; the computations count it as 1
  std::vector<std::string> days_of_week;  // weekday names as given ("monday", ...)
  std::uint32_t day_of_month = 0;         // 1..31; 0 = not set
  std::uint32_t month = 0;                // 1..12; 0 = not set
  std::optional<std::string> index;       // "first" .. "fourth", "last"; absent = not set

  friend bool operator==(const Recurrence&, const Recurrence&) = default;
};

// Compact JSON text: `kind` and `interval` always, then `daysOfWeek` when not empty,
// `dayOfMonth` and `month` when not 0, `index` when set, in that order.
std::string write_recurrence_json(const Recurrence& rule);

// The same object as a JSON value (same keys, order and omissions).
Json recurrence_to_json_value(const Recurrence& rule);

// Reads the stored text strictly: one object, then only blanks, tabs, CR and LF. `kind` and
// `interval` are required; `daysOfWeek` (array of strings), `dayOfMonth`, `month` (integers
// 0..4294967295) and `index` (string or null) are optional; other keys are passed over; a key
// given twice, a float, a negative or too large number, a wrong type or a kind that is not one
// of the six names (case included) fails with the JSON reader's message, e.g.
// "unknown variant `Daily`, expected one of `daily`, ... at line 1 column 16".
[[nodiscard]] Result<Recurrence> parse_recurrence_json(std::string_view text);

// The same rules on an already parsed value; messages then carry no position.
[[nodiscard]] Result<Recurrence> recurrence_from_json_value(const Json& value);

// Reads the rule from a node of the strict reader (used by the two functions above and by
// readers of larger records that embed a rule).
[[nodiscard]] Result<Recurrence> decode_recurrence(const JsonNode& node);

// The rule a reminder gets when it is captured without one: every day.
inline constexpr std::string_view kDefaultRecurrenceJson = R"({"kind":"daily","interval":1})";
inline std::string_view default_recurrence_json() { return kDefaultRecurrenceJson; }

// Gives a map of task fields (a JSON object keyed by column name) the default rule when it has
// no `recurrence` entry; a present entry, null included, stays. Anything but an object is left
// alone.
void add_default_recurrence(Json& task_fields);

}  // namespace brindo
