/*
 * Prints a failed check and flushes it first, since abort need not write out buffers.
 */
#include "core/base/check.h"

#include <cstdio>
#include <cstdlib>

namespace brindo {

void check_failed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "check failed: %s at %s:%d\n", condition, file, line);
  std::fflush(stderr);
  std::abort();
}

}  // namespace brindo
