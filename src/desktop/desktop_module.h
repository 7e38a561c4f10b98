#pragma once
// The desktop backend as a module of its own: the program opens it only when it starts the
// window, so the MCP server and the other modes never map GTK, WebKitGTK and the rest of the
// desktop's libraries. The module exports one C function, `brindo_desktop_platform`, that
// builds the GTK platform; everything else it calls (the shell, the page) is resolved against
// the program that opened it.

#include <filesystem>
#include <optional>

#include "page/embedded_asset.h"
#include "shell/platform.h"

namespace brindo {

// The module's file name; the program looks for it beside its own executable.
inline constexpr const char* kDesktopModuleFile = "brindo-desktop.so";
inline constexpr const char* kDesktopModuleEntry = "brindo_desktop_platform";
// Raised whenever DesktopModuleRequest or the entry's meaning changes, so that a module left
// over from another build is refused instead of misread.
inline constexpr int kDesktopModuleVersion = 1;

struct DesktopModuleRequest {
  int version = kDesktopModuleVersion;
  AssetSet assets;                                   // the page; must outlive the platform
  std::optional<std::filesystem::path> data_folder;  // the web view keeps the page's storage here
};

// Gives the platform (owned by the caller), or null when the request's version is not the
// module's.
using DesktopModuleEntry = Platform* (*)(const DesktopModuleRequest&);

}  // namespace brindo
