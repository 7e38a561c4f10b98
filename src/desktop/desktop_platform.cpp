/*
 * Chooses the folders and drawing mode of the GTK platform and builds it; the second overload only
 * finds the data folder and calls the first.
 */
#include "desktop/desktop_platform.h"

#include <glib.h>

#include "core/settings/data_folder.h"
#include "desktop/gnome_shortcut.h"
#include "desktop/gtk_platform.h"
#include "desktop/render_node.h"

namespace brindo {

std::unique_ptr<Platform> make_desktop_platform(
    const AssetSet& assets, const std::optional<std::filesystem::path>& data_folder) {
  const std::filesystem::path cache =
      std::filesystem::path(g_get_user_cache_dir()) / kAppIdentifier;
  // Without a data folder, both the page's storage and the GNOME shortcut marker go to the cache
  // folder, the storage under "webview-data" to keep it apart from the web cache in "webview".
  return make_gtk_platform(
      {.assets = assets,
       .web_data = data_folder ? *data_folder / "webview" : cache / "webview-data",
       .web_cache = cache / "webview",
       .runtime_folder = cache / "runtime",
       .owner_only = {cache},
       .accelerated = has_render_node(),
       .gnome_shortcut_marker = (data_folder ? *data_folder : cache) / kGnomeShortcutMarker});
}

std::unique_ptr<Platform> make_desktop_platform(const AssetSet& assets,
                                                const ShellEnvironment& env) {
  const auto data = env.data_folder();
  return make_desktop_platform(assets, data ? std::optional(*data) : std::nullopt);
}

}  // namespace brindo
