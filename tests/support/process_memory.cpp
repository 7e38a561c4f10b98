#include "support/process_memory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace brindo::testing {

namespace {

// The value of `field` ("VmRSS:") in /proc/PID/status, in bytes.
std::size_t status_bytes(pid_t pid, const std::string& field) {
  const std::string path =
      "/proc/" + (pid == 0 ? std::string("self") : std::to_string(pid)) + "/status";
  std::ifstream status(path);
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::stoull(line.substr(field.size())) * 1024;
  }
  ADD_FAILURE() << "no " << field << " in " << path;
  return 0;
}

}  // namespace

std::size_t resident_bytes(pid_t pid) { return status_bytes(pid, "VmRSS:"); }

std::size_t peak_resident_bytes(pid_t pid) { return status_bytes(pid, "VmHWM:"); }

}  // namespace brindo::testing
