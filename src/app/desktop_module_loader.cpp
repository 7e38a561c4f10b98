#include "app/desktop_module_loader.h"

#include <dlfcn.h>

#include <system_error>

namespace brindo {

std::filesystem::path desktop_module_path(const std::filesystem::path& executable) {
  return executable.parent_path() / kDesktopModuleFile;
}

Result<DesktopModuleEntry> load_desktop_module() {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail("cannot find the running program's file: " + error.message());
  const auto path = desktop_module_path(executable);
  if (!std::filesystem::exists(path, error)) {
    return fail("the desktop module " + path.string() +
                " is missing; install it beside the program (or start with --mcp)");
  }
  // Global, as when these libraries were linked into the program: the plug-ins GTK, GIO and
  // WebKitGTK open later find the libraries already loaded.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (module == nullptr) {
    return fail("cannot load the desktop module " + path.string() + ": " + dlerror());
  }
  void* entry = dlsym(module, kDesktopModuleEntry);
  if (entry == nullptr) {
    return fail("the desktop module " + path.string() + " has no " + kDesktopModuleEntry);
  }
  return reinterpret_cast<DesktopModuleEntry>(entry);
}

}  // namespace brindo
