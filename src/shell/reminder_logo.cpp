/*
 * Turns the platform's drawing of the logo into an owner-only file under a fixed name, so each
 * write in a folder lands on one path.
 */
#include "shell/reminder_logo.h"

#include "core/settings/owner_only.h"

namespace brindo {

std::optional<std::filesystem::path> write_reminder_logo(Platform& platform,
                                                         const std::filesystem::path& folder) {
  auto png = platform.logo_png(kReminderLogoSize);
  if (!png) return std::nullopt;
  const std::filesystem::path path = folder / kReminderLogoFile;
  if (!write_owner_only_file(path, *png)) return std::nullopt;
  return path;
}

}  // namespace brindo
