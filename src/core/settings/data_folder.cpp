#include "core/settings/data_folder.h"

#include <cstdlib>

namespace brindo {
namespace {

// A non-empty variable's value as a path; paths on Linux need not be UTF-8, so any bytes do.
std::filesystem::path env_path(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

}  // namespace

Result<std::filesystem::path> data_folder() {
  // The base-directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
  const std::filesystem::path xdg = env_path("XDG_DATA_HOME");
  if (xdg.is_absolute()) return xdg / kAppIdentifier;
  const std::filesystem::path home = env_path("HOME");
  if (home.empty()) return fail("environment variable not found", ErrorKind::kNotFound);
  return home / ".local" / "share" / kAppIdentifier;
}

}  // namespace brindo
