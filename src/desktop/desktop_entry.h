#pragma once
// The program's desktop entries, where XDG says: the start-at-login entry in
// $XDG_CONFIG_HOME/autostart and the launcher entry in $XDG_DATA_HOME/applications, which also
// claims the link scheme (MimeType=x-scheme-handler/<scheme>) and is made the scheme's default
// handler in $XDG_CONFIG_HOME/mimeapps.list. Both entries are named <app id>.desktop.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "shell/platform.h"

namespace brindo {

// One argument of an Exec line: quoted when it holds a space or a reserved character, with
// the characters that need it escaped; "%" is doubled (a field code otherwise).
std::string desktop_exec_argument(std::string_view argument);

struct DesktopEntry {
  std::string name;                     // "Brindo"
  std::vector<std::string> exec;        // the program and its arguments, unquoted
  std::string exec_field_code;          // "%u" to receive a link, or empty
  std::string icon;                     // an icon name or an absolute path, or empty
  std::vector<std::string> mime_types;  // "x-scheme-handler/brindo"
  bool autostart = false;               // written for the autostart folder
  // Desktop actions (the launcher's right-click menu): each starts the program of `exec` with
  // the action's arguments.
  std::vector<LauncherAction> actions;
};

// The entry's text. A program whose path holds "%" is started through env ("Exec=env
// /opt/50%%/brindo %u"), since desktops built on GLib look for the first word of Exec as it is
// written and drop the entry when no such program exists.
std::string desktop_entry_text(const DesktopEntry& entry);

// Writes the start-at-login entry: the program `exe` with `args`. `icon` may be empty.
[[nodiscard]] Status write_autostart_entry(std::string_view app_id,
                                           const std::filesystem::path& exe,
                                           const std::vector<std::string>& args,
                                           const std::string& icon);

// Writes the launcher entry claiming `scheme`, with `actions`, and makes it the scheme's
// default handler. `icon` may be empty.
[[nodiscard]] Status register_scheme_handler(std::string_view app_id,
                                             const std::filesystem::path& exe,
                                             std::string_view scheme, const std::string& icon,
                                             const std::vector<LauncherAction>& actions);

// The running program's path.
[[nodiscard]] Result<std::filesystem::path> own_executable();

}  // namespace brindo
