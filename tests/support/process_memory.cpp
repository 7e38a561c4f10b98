#include "support/process_memory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace brindo::testing {

std::size_t resident_bytes(pid_t pid) {
  const std::string path =
      "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status";
  std::ifstream status(path);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stoull(line.substr(6)) * 1024;
  }
  ADD_FAILURE() << "no VmRSS in " << path;
  return 0;
}

}  // namespace brindo::testing
