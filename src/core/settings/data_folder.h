#pragma once
// The data folder: where settings.json, the marker files and, unless moved, the database and
// its backups live. One resolver serves the desktop and the --mcp mode, so both always look in
// the same place.
//
// On Linux it is the user's data folder of the XDG base-directory rules joined with the
// application identifier: $XDG_DATA_HOME/com.mirel.brindo when XDG_DATA_HOME is an absolute
// path, else $HOME/.local/share/com.mirel.brindo. The --mcp mode comes here too instead of
// reading a variable of its own, so a missing HOME fails both modes with the same error.

#include <filesystem>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

inline constexpr std::string_view kAppIdentifier = "com.mirel.brindo";

// The data folder, read from the environment on every call. Does not create the folder.
// Fails with "environment variable not found" when neither an absolute XDG_DATA_HOME nor a
// non-empty HOME is set.
[[nodiscard]] Result<std::filesystem::path> data_folder();

}  // namespace brindo
