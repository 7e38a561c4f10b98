#pragma once
// Registers this program as an MCP server of Claude Desktop: the entry
//   "mcpServers": {"brindo": {"args": ["--mcp"], "command": "<this executable>"}}
// in Claude's `claude_desktop_config.json`, which lies in
// "$XDG_CONFIG_HOME/Claude" (default "~/.config/Claude"). Everything else in the file is kept;
// objects are written back with their keys in byte order, indented by two blanks.
//
// The file is never lost: a file that exists but cannot be read, is not UTF-8 or is not a JSON
// object is left untouched; before a write the old file is copied to
// "claude_desktop_config.json.before-brindo" (and nothing is written when that copy fails);
// the new text replaces the file atomically. Both commands run on the calling thread, take no
// lock and never touch the store.

#include <filesystem>
#include <optional>

#include "core/base/error.h"

namespace brindo {

// Where Claude Desktop keeps its configuration file, whether or not it exists; nullopt when
// neither an absolute XDG_CONFIG_HOME nor HOME is set.
std::optional<std::filesystem::path> find_claude_config();

// The program Claude should start: the AppImage the program runs from, else this executable.
[[nodiscard]] Result<std::filesystem::path> claude_server_command();

// The command `claude_connect`: writes the entry. Failures: "Can't find where Claude keeps its
// settings"; "Claude's settings file can't be read (<reason>); nothing changed" (unreadable,
// not UTF-8 or not JSON); "Claude's settings file is not what Brindo expects; nothing changed"
// (JSON but not an object); "Claude's settings file could not be backed up (<reason>); nothing
// changed"; and the system's error text for the executable's path, the folder or the write.
[[nodiscard]] Status connect_claude();

// The command `claude_connected`: true when the file holds an object `mcpServers` whose
// `brindo` member is an object; false in every other case.
bool claude_config_has_server();

}  // namespace brindo
