#pragma once
// Settings shared by every device, kept as rows of the synced `settings` table (id = the
// setting's name, value = its text) and written through the change log, so that they travel
// and undo like any other change. Two are used: "home", the Home page's card list (stored as
// the front end gives it), and "reminders_show", where reminders also show.

#include <optional>
#include <string>
#include <string_view>

#include "core/base/error.h"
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

}  // namespace brindo
