#pragma once
// Opens one of the program's modules: parts of the program kept in files of their own beside
// the executable so that a mode that does not use them never loads them (desktop_module.h,
// mcp_http_module.h). A module is looked for only beside the running executable, by the path
// /proc/self/exe names, never in the current folder or in a folder the environment names, so
// no other user can slip in code of their own.

#include <filesystem>
#include <string_view>

#include "core/base/error.h"

namespace brindo {

struct ModuleFile {
  std::string_view what;          // "the desktop module": how messages name it
  const char* file;               // its file name
  const char* entry;              // the C function it exports
  std::string_view missing_hint;  // appended to the message for a missing file
};

// The module's path beside `executable`.
std::filesystem::path module_path(const std::filesystem::path& executable,
                                  const ModuleFile& module);

// Loads the module beside the running executable and gives its entry's address. The errors:
// "{what} {path} is missing; {hint}", "cannot load {what} {path}: {reason}" and "{what} {path}
// has no {entry}".
Result<void*> load_module(const ModuleFile& module);

}  // namespace brindo
