// brindo-cmd [--db PATH]: opens the database the desktop opens (BRINDO_DB, settings.json, the
// data folder; or PATH), reads one command per line on standard input and writes one reply per
// line on standard output. Blank lines are passed over. Exits 0 at the end of the input, 1 when
// the database cannot be opened or the arguments are wrong.
//
// Links and files open through `xdg-open` on PATH, each reply waiting for the openers its
// command started; the sample reminder is reported on standard error instead of shown.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "brindo_cmd/command_script.h"
#include "commands/app_state.h"
#include "commands/command_table.h"
#include "commands/xdg_desktop.h"
#include "core/attach/attachments.h"
#include "core/settings/data_paths.h"

namespace {

brindo::Result<std::filesystem::path> database_from(const std::vector<std::string>& args) {
  if (args.empty()) return BRINDO_TRY(brindo::resolve_data_paths()).db;
  if (args.size() == 2 && args[0] == "--db" && !args[1].empty()) return args[1];
  return brindo::fail("usage: brindo-cmd [--db PATH]");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  auto db = database_from(args);
  if (!db) {
    std::fprintf(stderr, "brindo-cmd: %s\n", db.error().full().c_str());
    return 1;
  }
  auto state = brindo::open_app_state(*db);
  if (!state) {
    std::fprintf(stderr, "brindo-cmd: %s\n", state.error().full().c_str());
    return 1;
  }
  const brindo::CommandRouter router = brindo::build_command_router();
  brindo::TappedTask tapped;  // no link ever fills it here: take_tapped answers null
  const std::filesystem::path files = brindo::files_dir(*db);
  brindo::ImportHolders imports;
  brindo::XdgDesktop desktop;
  brindo::CommandServices services;
  services.app = state->get();
  services.tapped = &tapped;
  services.files = &files;
  services.imports = &imports;
  services.desktop = &desktop;

  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string reply = brindo::run_script_line(router, services, line);
    // A reply comes once the openers the command started have ended, so a script can look at
    // what they did.
    desktop.wait_for_openers();
    std::cout << reply << '\n' << std::flush;
  }
  return 0;
}
