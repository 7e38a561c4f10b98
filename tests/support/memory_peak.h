#pragma once
// The process's resident memory as the kernel counts it, for the tests and the benchmark that
// measure what a call costs: the current size (VmRSS) and the high-water mark (VmHWM), which
// reset_memory_peak() brings down to the current size.

#include <cstdlib>
#include <fstream>
#include <string>

namespace brindo::testing {

// A line of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when it is missing.
inline long status_kb(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key + ":", 0) == 0)
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

inline void reset_memory_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace brindo::testing
