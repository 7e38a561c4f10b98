/*
 * Joins prefix, error text and line feed first, then writes them in one call.
 */
#include "shell/failure_line.h"

#include <cstdio>
#include <string>

namespace brindo {

void report_failure(std::string_view prefix, const Error& error) {
  const std::string line = std::string(prefix) + error.full() + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace brindo
