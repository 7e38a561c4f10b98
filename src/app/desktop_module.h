#pragma once
// The desktop mode as a module of its own: the program opens it only when it starts the window,
// so the MCP server and the other modes never map GTK, WebKitGTK, the sync and update clients'
// network libraries and the rest of the desktop's libraries. The module holds the backend, the
// shell and everything only the window uses; the core it calls is resolved against the program
// that opened it. It exports one C function, `brindo_desktop_main`, that runs the desktop mode.

#include "app/module_loader.h"

namespace brindo {

inline constexpr ModuleFile kDesktopModule{
    .what = "the desktop module",
    .file = "brindo-desktop.so",
    .entry = "brindo_desktop_main",
    .missing_hint = "install it beside the program (or start with --mcp)"};
// Raised whenever DesktopModuleRequest or the entry's meaning changes, so that a module left
// over from another build is refused instead of misread.
inline constexpr int kDesktopModuleVersion = 2;

struct DesktopModuleRequest {
  int version = kDesktopModuleVersion;
  int argc = 0;  // the process's arguments, as main received them
  char** argv = nullptr;
};

// Runs the desktop mode and ends the process with its status; returns only when the request's
// version is not the module's.
using DesktopModuleEntry = void (*)(const DesktopModuleRequest&);

}  // namespace brindo
