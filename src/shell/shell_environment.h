#pragma once
// What the desktop start learns from its process once: the arguments, the environment switches,
// where the program lies and how the data folder is found. Tests build one by hand.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"

namespace brindo {

struct ShellEnvironment {
  std::vector<std::string> args;                 // the program path first
  std::optional<std::string> db_switch;          // BRINDO_DB (present, valid UTF-8, not empty)
  bool link_test = false;                        // BRINDO_LINK_TEST present
  std::optional<std::filesystem::path> program;  // the running program's full path
  // The data folder (not created); the XDG rule of data_folder() in the program.
  std::function<Result<std::filesystem::path>()> data_folder;

  // From the running process: its arguments, the environment, /proc/self/exe.
  static ShellEnvironment from_process(int argc, char** argv);
};

}  // namespace brindo
