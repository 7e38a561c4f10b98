/*
 * Exports the one C function through which the program gets its GTK platform from this module,
 * with its folders derived from the request.
 */
#include "desktop/desktop_module.h"

#include <glib.h>

#include <type_traits>

#include "core/settings/data_folder.h"
#include "desktop/gtk_platform.h"

extern "C" __attribute__((visibility("default"))) brindo::Platform* brindo_desktop_platform(
    const brindo::DesktopModuleRequest& request) {
  using namespace brindo;
  // Checked before any other field is read, as their layout is only known for this version.
  if (request.version != kDesktopModuleVersion) return nullptr;
  const std::filesystem::path cache =
      std::filesystem::path(g_get_user_cache_dir()) / kAppIdentifier;
  return make_gtk_platform({.assets = request.assets,
                            .web_data = request.data_folder ? *request.data_folder / "webview"
                                                            : cache / "webview-data",
                            .web_cache = cache / "webview",
                            .runtime_folder = cache / "runtime"})
      .release();
}

// Stops the build when the exported function's type drifts from the pointer type callers use.
static_assert(std::is_same_v<decltype(&brindo_desktop_platform), brindo::DesktopModuleEntry>);
