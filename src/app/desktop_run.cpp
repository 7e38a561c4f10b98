#include "app/desktop_run.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/desktop_module_loader.h"
#include "page/web_assets.h"
#include "shell/backups.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/shell_environment.h"
#include "shell/sync_backend.h"

namespace brindo {
namespace {

bool has_display() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// Ends the process without running destructors: the shell's threads are detached and keep
// working on its state until the very end.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

void run_desktop(int argc, char** argv) {
  if (!has_display()) {
    std::fputs("brindo: no display to open the window on; start with --mcp for the MCP server\n",
               stderr);
    end_process(1);
  }
  const auto module = load_desktop_module();
  if (!module) {
    std::fprintf(stderr, "brindo: %s\n", module.error().full().c_str());
    end_process(1);
  }
  ShellEnvironment env = ShellEnvironment::from_process(argc, argv);
  // The web view keeps the page's own storage in the data folder; when that cannot be found,
  // setup stops the program with the reason before any page is shown.
  const auto data = env.data_folder();
  std::unique_ptr<Platform> platform((*module)(
      {.assets = web_page_assets(), .data_folder = data ? std::optional(*data) : std::nullopt}));
  if (!platform) {
    std::fputs("brindo: the desktop module belongs to another build of the program\n", stderr);
    end_process(1);
  }
  // These live until the process ends: end_process runs no destructor.
  SnapshotBackups backups;
  ServerSync sync;
  Shell shell(ShellParts{*platform, SystemShellClock::instance(), backups, sync}, std::move(env));
  const int status = shell.run();
  if (auto restarted = shell.restarter().replace_if_asked(); !restarted) {
    std::fprintf(stderr, "update: %s\n", restarted.error().full().c_str());
  }
  end_process(status);
}

}  // namespace brindo
