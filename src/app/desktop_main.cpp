// The desktop module's entry: the shell's logic on the GTK/WebKitGTK platform, with the real
// clock, the sync server client and the updater's restart.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <type_traits>

#include "app/desktop_module.h"
#include "core/base/file_mode_mask.h"
#include "desktop/desktop_platform.h"
#include "page/web_assets.h"
#include "shell/backups.h"
#include "shell/process_memory.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/shell_environment.h"
#include "shell/sync_backend.h"

namespace {

// Ends the process without running destructors: a shell thread that did not end within the
// shut-down's bound (one in a network exchange) keeps working on its state until the very end.
[[noreturn]] void end_process(int status) {
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void brindo_desktop_main(
    const brindo::DesktopModuleRequest& request) {
  using namespace brindo;
  if (request.version != kDesktopModuleVersion) return;
  limit_malloc_arenas();
  // Everything the program and its web view processes create is the user's alone.
  make_new_files_owner_only();
  ShellEnvironment env = ShellEnvironment::from_process(request.argc, request.argv);
  // The web view keeps the page's own storage in the data folder.
  std::unique_ptr<Platform> platform = make_desktop_platform(web_page_assets(), env);
  // These live until the process ends: end_process runs no destructor.
  SnapshotBackups backups;
  ServerSync sync;
  ThreadGroup threads;
  SystemShellClock clock(threads.stop_token());
  Shell shell(ShellParts{*platform, clock, threads, backups, sync}, std::move(env));
  const int status = shell.run();
  shell.shut_down();
  if (auto restarted = shell.restarter().replace_if_asked(); !restarted) {
    std::fprintf(stderr, "update: %s\n", restarted.error().full().c_str());
  }
  end_process(status);
}

static_assert(std::is_same_v<decltype(&brindo_desktop_main), brindo::DesktopModuleEntry>);
