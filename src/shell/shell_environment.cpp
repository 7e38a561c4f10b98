/*
 * Gathers the process's arguments and switches into one value, leaving the data folder to be
 * looked up on each call.
 */
#include "shell/shell_environment.h"

#include <system_error>

#include "core/settings/data_folder.h"
#include "core/settings/environment.h"

namespace brindo {

ShellEnvironment ShellEnvironment::from_process(int argc, char** argv) {
  ShellEnvironment env;
  env.args.assign(argv, argv + argc);
  env.db_switch = brindo_db_switch();
  env.link_test = env_present("BRINDO_LINK_TEST");
  // Stays empty when no path is found.
  if (auto exe = running_executable()) env.program = *exe;
  env.data_folder = [] { return brindo::data_folder(); };
  return env;
}

}  // namespace brindo
