/*
 * Hands a program path from the thread that asked to the main thread. restart leaves the path
 * under the mutex, asks the loop to quit and sleeps; replace_if_asked picks it up and calls execv,
 * waking the sleeper only if that fails.
 */
#include "shell/restart.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace brindo {

void ShellRestarter::restart(const std::filesystem::path& program) {
  std::unique_lock lock(mutex_);
  program_ = program;
  gave_up_ = false;
  platform_.quit(0);
  failed_.wait(lock, [this] { return gave_up_; });
}

Status ShellRestarter::replace_if_asked() {
  std::optional<std::filesystem::path> program;
  {
    std::lock_guard lock(mutex_);
    program = program_;
  }
  if (!program) return {};
  std::vector<std::string> args = restart_arguments(*program, args_);
  // Its pointers reach into args, which must stay unchanged until execv; the extra slot is the
  // closing null.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(program->c_str(), argv.data());
  // Taken first, before another call can overwrite errno.
  const std::string reason = std::generic_category().message(errno);
  {
    std::lock_guard lock(mutex_);
    gave_up_ = true;
  }
  failed_.notify_all();
  return fail("restarting " + program->string() + ": " + reason);
}

std::vector<std::string> ShellRestarter::restart_arguments(const std::filesystem::path& program,
                                                           const std::vector<std::string>& args) {
  std::vector<std::string> out{program.string()};
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--hidden" || args[i].find("://") != std::string::npos) continue;
    out.push_back(args[i]);
  }
  return out;
}

}  // namespace brindo
