#pragma once
// Opens the desktop backend's module (desktop/desktop_module.h). It is looked for only beside
// the running executable, by the path /proc/self/exe names, never in the current folder or in a
// folder the environment names, so no other user can slip in code of their own.

#include <filesystem>

#include "core/base/error.h"
#include "desktop/desktop_module.h"

namespace brindo {

// The module's path beside `executable`.
std::filesystem::path desktop_module_path(const std::filesystem::path& executable);

// Loads the module beside the running executable and gives its entry; the error names the file.
Result<DesktopModuleEntry> load_desktop_module();

}  // namespace brindo
