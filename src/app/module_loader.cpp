#include "app/module_loader.h"

#include <dlfcn.h>

#include <string>
#include <system_error>

#include "core/settings/environment.h"

namespace brindo {

std::filesystem::path module_path(const std::filesystem::path& executable,
                                  const ModuleFile& module) {
  return executable.parent_path() / module.file;
}

Result<void*> load_module(const ModuleFile& module) {
  const auto executable = running_executable();
  if (!executable)
    return fail("cannot find the running program's file: " + executable.error().message());
  const auto path = module_path(*executable, module);
  std::error_code error;
  const std::string named = std::string(module.what) + " " + path.string();
  if (!std::filesystem::exists(path, error)) {
    return fail(named + " is missing; " + std::string(module.missing_hint), ErrorKind::kNotFound);
  }
  // Global, as when these libraries were linked into the program: the plug-ins GTK, GIO and
  // WebKitGTK open later find the libraries already loaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (handle == nullptr) return fail("cannot load " + named + ": " + dlerror());
  void* entry = dlsym(handle, module.entry);
  if (entry == nullptr) return fail(named + " has no " + module.entry);
  return entry;
}

}  // namespace brindo
