#pragma once
// Settings shared by every device, kept as rows of the synced `settings` table (id = the
// setting's name, value = its text) and written through the change log, so that they travel
// and undo like any other change. Two are used: "home", the Home page's card list (stored as
// the front end gives it), and "reminders_show", where reminders also show.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
#include "core/recur/reminders_show.h"
#include "core/store/store.h"

namespace brindo {

inline constexpr std::string_view kHomeSetting = "home";

// The value of the live setting row `id`; nullopt when there is none or its value is NULL.
// A value that is not text fails with the column-type error.
[[nodiscard]] Result<std::optional<std::string>> read_setting(Store& store, std::string_view id);

// Writes `value` under `id` in one transaction of kind do labelled `label`: changes the live
// row's value, or creates the row (reviving a deleted one, with a new created_at). Writing the
// stored value changes nothing and leaves no undo step.
[[nodiscard]] Status write_setting(Store& store, std::string_view id, std::string_view value,
                                   std::string_view label);

// write_setting of "home" with the caller's label.
[[nodiscard]] Status set_home(Store& store, std::string_view cards, std::string_view label);

// Where reminders also show. A missing row, a NULL value or a text that does not read gives
// all three false; only a database error fails.
[[nodiscard]] Result<RemindersShow> read_reminders_show(Store& store);

// Stores `show` as {"today":..,"scheduled":..,"calendar":..}. Label, comparing with the stored
// value: one option switched on: "Show reminders on " + Today / Scheduled / the calendar; one
// switched off: "Take reminders off " + the same; none or several: "Change where reminders
// show". Storing the stored value changes nothing and leaves no undo step.
[[nodiscard]] Status set_reminders_show(Store& store, const RemindersShow& show);

// The label set_reminders_show gives for going from `stored` to `wanted`.
std::string reminders_show_label(const RemindersShow& stored, const RemindersShow& wanted);

}  // namespace brindo
