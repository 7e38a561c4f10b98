#include "page/page_grant.h"

#include <array>

namespace brindo {
namespace {

constexpr std::array<std::string_view, 4> kGranted = {
    "plugin:app|version",
    "plugin:dialog|open",
    "plugin:event|emit",
    "plugin:window|hide",
};

constexpr std::array<std::string_view, 2> kPageWindows = {"capture", "main"};

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view item) {
  for (std::string_view entry : list) {
    if (entry == item) return true;
  }
  return false;
}

}  // namespace

bool is_shell_call(std::string_view name) { return name.starts_with(kShellCallPrefix); }

bool shell_call_granted(std::string_view name, std::string_view window_label) {
  return contains(kPageWindows, window_label) && contains(kGranted, name);
}

std::string not_allowed_text(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace brindo
