#pragma once
// Reading a task record in the Microsoft To Do shape: its dates, the order of the occurrences
// of a repeating task, and its texts. Every key is optional; a key of another JSON type than
// expected counts as absent, and nothing here fails.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"

namespace brindo {

// A date-time object {"dateTime": "2024-03-10T22:00:00.0000000", "timeZone": "UTC"} as the
// store keeps reminder times: the first 19 characters of "dateTime", with "Z" appended when
// "timeZone" is "UTC" in any letter case (other zones are read later as local time). Nothing
// for a missing or empty "dateTime".
std::optional<std::string> mstodo_date_time(const Json& date_time);

// The day of a due date. To Do stores a due day as the UTC instant of its local midnight, so a
// UTC hour of 12 or later names the following day. Where the local zone is twelve or more
// hours east of UTC at that instant (its midnight falls before noon UTC of the day before),
// the day is instead the local date of the instant. Texts that are not "YYYY-MM-DDTHH..."
// give their first 10 characters.
std::optional<std::string> mstodo_due_date(const Json& date_time);

// mstodo_date_time of the record's "completedDateTime".
std::optional<std::string> completed_date_time(const Json& record);

// True when `a` sorts before `b` among the occurrences of one repeating task: records without
// a completion time first, then by completion time (byte order); at equal times a completed
// record before an open one. A strict weak order, meant for a stable sort.
bool completion_order(const Json& a, const Json& b);

// Null or nothing gives no elements, an array its elements, anything else itself alone.
std::vector<Json> value_as_list(const Json& value);

// The member `key` of an object when it is a string, else nothing.
const std::string* string_member(const Json& object, std::string_view key);

// The string member `key` without Unicode white space at either end (invalid UTF-8 replaced);
// the empty text when absent.
std::string trimmed_member(const Json& object, std::string_view key);

}  // namespace brindo
