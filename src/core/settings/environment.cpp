/*
 * Reads the process environment through two routes. Text values pass a UTF-8 check in env_text, on
 * which the switches and the presence test build; path values go through env_path with their bytes
 * untouched, and the XDG folders and the AppImage path build on that. The restarter's mark is the
 * one value written here, and it is checked against the parent's process id when read back.
 */
#include "core/settings/environment.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "core/base/text.h"

namespace brindo {
namespace {

// A string_view need not end in NUL, which getenv requires, hence the copy. The pointer leads into
// the environment itself, so callers copy the value before anything can change it.
const char* raw_value(std::string_view name) { return std::getenv(std::string(name).c_str()); }

// The XDG base folder named by `variable` when it is absolute, else `under_home` in HOME.
std::optional<std::filesystem::path> xdg_home(std::string_view variable,
                                              const std::filesystem::path& under_home) {
  const std::filesystem::path xdg = env_path(variable);
  // An unset variable arrives as the empty path, which is not absolute, so unset, empty and
  // relative values all fall through to HOME.
  if (xdg.is_absolute()) return xdg;
  const std::filesystem::path home = env_path("HOME");
  if (home.empty()) return std::nullopt;
  return home / under_home;
}

}  // namespace

std::optional<std::string> env_text(std::string_view name) {
  const char* value = raw_value(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_switch(std::string_view name) {
  auto value = env_text(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

bool env_present(std::string_view name) { return env_text(name).has_value(); }

std::optional<std::string> brindo_db_switch() { return env_switch("BRINDO_DB"); }

std::filesystem::path env_path(std::string_view name) {
  const char* value = raw_value(name);
  return value == nullptr ? std::filesystem::path() : std::filesystem::path(value);
}

std::optional<std::filesystem::path> xdg_data_home() {
  return xdg_home("XDG_DATA_HOME", std::filesystem::path(".local") / "share");
}

std::optional<std::filesystem::path> xdg_config_home() {
  return xdg_home("XDG_CONFIG_HOME", ".config");
}

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

std::optional<std::filesystem::path> running_appimage() {
  std::filesystem::path path = env_path("APPIMAGE");
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

Result<std::filesystem::path> running_executable() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return fail(ec.message(), ErrorKind::kIo);
  return path;
}

namespace {
constexpr const char* kRestarterVariable = "BRINDO_RESTARTER";
}  // namespace

// Must run in the child, where getppid() is the restarter. The last argument makes setenv replace
// a mark inherited from an outer restarter.
void set_restarter_mark() {
  // Set in the restarter's child before the program starts a thread.
  // NOLINTNEXTLINE(concurrency-mt-unsafe)
  setenv(kRestarterVariable, std::to_string(getppid()).c_str(), 1);
}

bool started_by_restarter() {
  const auto value = env_switch(kRestarterVariable);
  // If restarter 100 starts child 200, the child holds "100" and its parent is 100: true. A
  // program that 200 starts inherits "100" but has parent 200: false. Replacing the program by
  // exec keeps the parent, so the mark still counts.
  return value && *value == std::to_string(getppid());
}

}  // namespace brindo
