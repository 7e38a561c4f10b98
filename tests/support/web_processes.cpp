#include "support/web_processes.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/file_text.h"

namespace brindo::testing {

int kill_child_web_processes() {
  int killed = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename();
    if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
    const std::string stat = read_file(entry.path() / "stat");
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream rest(stat.substr(name_end + 2));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    if (parent == getpid() && read_file(entry.path() / "comm") == "WebKitWebProces\n") {
      ::kill(std::stoi(pid), SIGKILL);
      ++killed;
    }
  }
  return killed;
}

}  // namespace brindo::testing
