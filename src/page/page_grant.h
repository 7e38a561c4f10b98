#pragma once
// Which shell calls ("plugin:<plugin>|<command>") a page may make. Both windows, "main" and
// "capture", get exactly the shell calls the page makes; everything else is refused. The
// application's own commands (names without "plugin:") are not looked up here: they go to
// the command router.

#include <string>
#include <string_view>

namespace brindo {

inline constexpr std::string_view kShellCallPrefix = "plugin:";

// True for a name the router does not handle: it begins with "plugin:".
bool is_shell_call(std::string_view name);

// True when the window of this label may make this shell call. Names match byte for byte.
bool shell_call_granted(std::string_view name, std::string_view window_label);

// The refusal: "Command <name> not allowed by ACL", the name exactly as the page sent it.
std::string not_allowed_text(std::string_view name);

}  // namespace brindo
