#pragma once
// Which shell calls ("plugin:<plugin>|<command>") a page may make, and what the shell does for
// each: one table. Both windows, "main" and "capture", get exactly the shell calls the page
// makes; everything else is refused. The application's own commands (names without "plugin:")
// are not looked up here: they go to the command router.

#include <string>
#include <string_view>

#include "page/page_calls.h"

namespace brindo {

inline constexpr std::string_view kShellCallPrefix = "plugin:";

// True for a name the router does not handle: it begins with "plugin:".
bool is_shell_call(std::string_view name);

// Carries out a granted shell call: answers through `reply`, at once or (the file chooser)
// once the shell has an answer.
using ShellCallRun = void (*)(PageShell& shell, const PageCall& call, const PageReply& reply);

// The shell call of that name when the window of this label may make it; null otherwise. Names
// match byte for byte.
ShellCallRun granted_shell_call(std::string_view name, std::string_view window_label);

// True when the window of this label may make this shell call.
inline bool shell_call_granted(std::string_view name, std::string_view window_label) {
  return granted_shell_call(name, window_label) != nullptr;
}

// The refusal: "Command <name> not allowed by ACL", the name exactly as the page sent it.
std::string not_allowed_text(std::string_view name);

}  // namespace brindo
