#pragma once
// The GTK platform as the desktop mode uses it: the web view's storage in the data folder, its
// caches and scratch files in the user's cache folder.

#include <filesystem>
#include <memory>
#include <optional>

#include "page/embedded_asset.h"
#include "shell/platform.h"
#include "shell/shell_environment.h"

namespace brindo {

// `assets` must outlive the platform. Without a data folder the web view keeps its storage in
// the cache folder.
std::unique_ptr<Platform> make_desktop_platform(
    const AssetSet& assets, const std::optional<std::filesystem::path>& data_folder);

// The same in the data folder of `env`, or without one when that cannot be found (setup then
// stops the program with the reason before any page is shown).
std::unique_ptr<Platform> make_desktop_platform(const AssetSet& assets,
                                                const ShellEnvironment& env);

}  // namespace brindo
