#include "core/settings/environment.h"

#include <cstdlib>

#include "core/base/text.h"

namespace brindo {
namespace {

// The variable's value when it is present and valid UTF-8.
std::optional<std::string> read_unicode_var(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> env_switch(std::string_view name) {
  auto value = read_unicode_var(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

bool env_present(std::string_view name) { return read_unicode_var(name).has_value(); }

std::optional<std::string> brindo_db_switch() { return env_switch("BRINDO_DB"); }

}  // namespace brindo
