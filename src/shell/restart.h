#pragma once
// Starting the program again after an update was installed: the event loop is ended with
// status 0 (windows close, the platform lets go of the single-instance name), and the process
// then replaces itself with the installed program (execv), keeping its environment. The new
// start gets this start's arguments less those that only a first start acts on ("--hidden" and
// links), so it opens its window and carries out no link twice.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "shell/platform.h"
#include "updater/update_installer.h"

namespace brindo {

class ShellRestarter final : public AppRestarter {
 public:
  // `args`: this process's arguments, the program path first.
  ShellRestarter(Platform& platform, std::vector<std::string> args)
      : platform_(platform), args_(std::move(args)) {}

  // Any thread but the main one. Asks the event loop to end and waits until the process is
  // replaced; returns only when the replacement failed (replace_if_asked reports it).
  void restart(const std::filesystem::path& program) override;

  // After the event loop ended, on the main thread: when a restart was asked, replaces the
  // process with the program. Returns only when that failed, with the system's message; the
  // waiting restart() then returns. Nothing asked: success at once.
  [[nodiscard]] Status replace_if_asked();

  // The argument vector of the restart: `program`, then `args` after its program path without
  // "--hidden" and without any argument holding "://".
  static std::vector<std::string> restart_arguments(const std::filesystem::path& program,
                                                    const std::vector<std::string>& args);

 private:
  Platform& platform_;
  std::vector<std::string> args_;
  std::mutex mutex_;
  std::condition_variable failed_;
  std::optional<std::filesystem::path> program_;
  bool gave_up_ = false;
};

}  // namespace brindo
