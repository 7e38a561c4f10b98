// brindo-cmd [--db PATH]: opens the database the desktop opens (BRINDO_DB, settings.json, the
// data folder; or PATH), reads one command per line on standard input and writes one reply per
// line on standard output. Blank lines are passed over. Exits 0 at the end of the input, 1 when
// the database cannot be opened or the arguments are wrong.
//
// The commands run in the desktop's shell without a window: the same start-up, router, workers
// and background threads, among them the sync loop and the change listener, so that sync_soon,
// turning sync on and joining a shared project sync from a script as they do in the window.
// The database is a separate instance's (as with BRINDO_DB): no tray, no link scheme; no windows or
// tray (script_platform.h).
//
// Links and files the commands open go through `xdg-open` on PATH, each reply waiting for the
// openers its command started; the sample reminder is reported on standard error instead of
// shown; the events a command sends to the page are listed in its reply (command_script.h).

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "brindo_cmd/command_script.h"
#include "brindo_cmd/script_platform.h"
#include "commands/xdg_desktop.h"
#include "core/settings/data_paths.h"
#include "shell/backups.h"
#include "shell/shell.h"
#include "shell/shell_clock.h"
#include "shell/sync_backend.h"

namespace {

brindo::Result<std::filesystem::path> database_from(const std::vector<std::string>& args) {
  if (args.empty()) return BRINDO_TRY(brindo::resolve_data_paths()).db;
  if (args.size() == 2 && args[0] == "--db" && !args[1].empty()) return args[1];
  return brindo::fail("usage: brindo-cmd [--db PATH]");
}

// Ends the process once no sync run is under way and the store is closed, its log written back
// into the database file (the store lock stays taken, so no store write is under way either);
// the shell's threads are detached and live until the process ends.
[[noreturn]] void finish(brindo::Shell& shell, int status) {
  std::cout.flush();
  std::fflush(stdout);
  std::optional<std::lock_guard<std::mutex>> run;
  if (shell.sync() != nullptr) run.emplace(shell.sync()->sync_run_lock());
  shell.close_store();
  std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto db = database_from(args);
  if (!db) {
    std::fprintf(stderr, "brindo-cmd: %s\n", db.error().full().c_str());
    return 1;
  }

  brindo::ShellEnvironment env = brindo::ShellEnvironment::from_process(argc, argv);
  env.args.resize(1);  // the script is the only input: no start link
  env.db_switch = db->string();
  env.link_test = false;
  brindo::ScriptPlatform platform;
  brindo::SnapshotBackups backups;
  brindo::ServerSync sync;
  brindo::ThreadGroup threads;
  brindo::SystemShellClock clock(threads.stop_token());
  brindo::Shell shell({platform, clock, threads, backups, sync}, std::move(env));
  brindo::XdgDesktop desktop;
  shell.services().desktop = &desktop;
  shell.on_ready();
  if (shell.app() == nullptr) finish(shell, 1);  // setup said why on standard error

  const brindo::CommandBridge bridge = [&shell](brindo::CommandCall call) {
    shell.on_command(std::move(call));
  };
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    brindo::Json reply = brindo::run_script_line(bridge, line);
    // A reply comes once the openers the command started have ended, so a script can look at
    // what they did.
    desktop.wait_for_openers();
    brindo::add_page_events(reply, desktop.take_events());
    std::cout << brindo::json_compact(reply) << '\n' << std::flush;
  }
  finish(shell, 0);
}
