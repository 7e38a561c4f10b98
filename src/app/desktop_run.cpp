/*
 * Refuses to start without a display before any child is forked, then hands the restarter a
 * function that loads and enters the desktop module.
 */
#include "app/desktop_run.h"

#include <cstdio>

#include "app/crash_restart.h"
#include "app/desktop_module.h"
#include "core/settings/environment.h"

namespace brindo {

namespace {

int run_desktop_module(int argc, char** argv) {
  const auto entry = load_module(kDesktopModule);
  if (!entry) {
    std::fprintf(stderr, "brindo: %s\n", entry.error().full().c_str());
    // An ordinary exit status, so the restarter ends with it too instead of starting again.
    return 1;
  }
  // The request's version keeps its default, this build's number; the entry returns only when the
  // module's number differs.
  reinterpret_cast<DesktopModuleEntry> (*entry)({.argc = argc, .argv = argv});
  std::fputs("brindo: the desktop module belongs to another build of the program\n", stderr);
  return 1;
}

}  // namespace

int run_desktop(int argc, char** argv) {
  if (!has_display()) {
    std::fputs("brindo: no display to open the window on; start with --mcp for the MCP server\n",
               stderr);
    return 1;
  }
  return run_restarting_after_crashes(argc, argv, run_desktop_module);
}

}  // namespace brindo
