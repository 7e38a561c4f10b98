/*
 * Appends the application identifier to the XDG data home, and turns a missing base into a
 * kNotFound error.
 */
#include "core/settings/data_folder.h"

#include "core/settings/environment.h"

namespace brindo {

Result<std::filesystem::path> data_folder() {
  const auto base = xdg_data_home();
  if (!base) return fail("environment variable not found", ErrorKind::kNotFound);
  return *base / kAppIdentifier;
}

}  // namespace brindo
