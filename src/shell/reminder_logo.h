#pragma once
// The image reminder notifications carry as their icon: the program's logo, drawn by the
// platform and written into the data folder as "reminder-logo.png" at the first notification
// of each run.

#include <filesystem>
#include <optional>
#include <string_view>

#include "shell/platform.h"

namespace brindo {

inline constexpr std::string_view kReminderLogoFile = "reminder-logo.png";
inline constexpr int kReminderLogoSize = 256;

// Writes the logo into `folder` and gives its path; none when the platform draws none or the
// file cannot be written (the notifications then go without it).
std::optional<std::filesystem::path> write_reminder_logo(Platform& platform,
                                                         const std::filesystem::path& folder);

}  // namespace brindo
