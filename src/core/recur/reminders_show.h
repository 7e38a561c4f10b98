#pragma once
// Whether the tasks of the Reminders list also show on Today, on Scheduled and on the calendar
// of scheduled tasks. Stored, synced, as the JSON text of the settings row "reminders_show":
// {"today":true,"scheduled":false,"calendar":false}.

#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/base/json.h"
#include "core/base/json_reader.h"

namespace brindo {

// The settings row that holds the value.
inline constexpr std::string_view kRemindersShowSetting = "reminders_show";

struct RemindersShow {
  bool today = false;
  bool scheduled = false;
  bool calendar = false;

  friend bool operator==(const RemindersShow&, const RemindersShow&) = default;
};

// Reads the stored text strictly: one object, then only blanks, tabs, CR and LF. Each key is
// optional (false when missing) and must hold true or false; other keys are passed over; a
// key given twice, null or another type fails with the JSON reader's message.
[[nodiscard]] Result<RemindersShow> parse_reminders_show_json(std::string_view text);

// The same rules on a node of the strict reader (for readers of records that embed the value,
// and for already parsed values through JsonNode::from_json).
[[nodiscard]] Result<RemindersShow> decode_reminders_show(const JsonNode& node);

// The object with exactly the three keys, in the order today, scheduled, calendar.
Json reminders_show_to_json_value(const RemindersShow& show);
// Its compact text, the form that is stored.
std::string write_reminders_show_json(const RemindersShow& show);

}  // namespace brindo
